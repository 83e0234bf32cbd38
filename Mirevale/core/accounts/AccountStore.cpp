#include "core/accounts/AccountStore.hpp"

#include <algorithm>

namespace mirevale {

AccountStore::AccountStore(std::shared_ptr<KeychainStorage> accountStorage, Logger logger,
                           Reading reading, QObject* parent)
    : QObject(parent)
    , accountStorage_(std::move(accountStorage))
    , logger_(std::move(logger))
    , reading_(std::move(reading))
    , published_(std::make_shared<PublishedAccounts>()) {}

AccountStore::~AccountStore() {
    // A load waiting for a read that will never be taken gets the list as it is.
    if (state_ == ItemState::reading)
        published_->publish(accounts(), std::nullopt);
}

QList<Account> AccountStore::accounts() const {
    return published_->current().accounts;
}

QList<StoredAccounts::AccountEntry> AccountStore::accountEntries() const {
    return stored_ ? stored_->accountEntries() : QList<StoredAccounts::AccountEntry>();
}

std::optional<AccountStoreError> AccountStore::problem() const {
    if (state_ == ItemState::unreadable)
        return AccountStoreError::itemUnreadable(*readFailure_);
    if (state_ == ItemState::read) {
        QList<DecodingError> unreadable = stored_->unreadableEntries();
        QList<DecodingError> repeated = stored_->repeatedEntries();
        if (!unreadable.isEmpty() || !repeated.isEmpty())
            return AccountStoreError::entriesNotLoaded(std::move(unreadable), std::move(repeated));
    }
    return std::nullopt;
}

void AccountStore::publish() {
    published_->publish(stored_ ? stored_->accounts() : QList<Account>(), problem());
    emit accountsChanged();
}

void AccountStore::load() {
    logger_.info("load accounts");
    if (state_ == ItemState::reading)
        return;
    if (!reading_.readQueue || !reading_.mainQueue) {
        applyRead(accountStorage_->load());
        return;
    }
    state_ = ItemState::reading;
    published_->beginReading();
    const quint64 generation = ++readGeneration_;
    // The read holds no object of the main thread: the store is reached through
    // a QPointer, on the main thread only.
    reading_.readQueue->async([storage = accountStorage_, mainQueue = reading_.mainQueue,
                               self = QPointer<AccountStore>(this), generation] {
        ReadOutcome outcome = storage->load();
        mainQueue->async([self, generation, outcome = std::move(outcome)] {
            if (self && self->state_ == ItemState::reading && self->readGeneration_ == generation)
                self->applyRead(outcome);
        });
    });
}

void AccountStore::applyRead(const ReadOutcome& outcome) {
    if (!outcome) {
        logger_.error("failed to load accounts: %{public}s", outcome.error().description());
        // Accounts read before stay known, and so may be written.
        if (!stored_) {
            state_ = ItemState::unreadable;
            readFailure_ = outcome.error();
        } else {
            state_ = ItemState::read;
        }
        publish();
        return;
    }
    state_ = ItemState::read;
    readFailure_.reset();
    StoredAccounts read = outcome->value_or(StoredAccounts());
    // The rows of the accounts tab name entries by key: a new read never
    // reuses one.
    read.keyEntriesFrom(stored_ ? stored_->nextKey() : 0);
    stored_ = std::move(read);
    if (const auto unreadable = problem())
        logger_.error("failed to load accounts: %{public}s", unreadable->description());
    publish();
}

std::optional<AnyError> AccountStore::readBeforeWriting() {
    if (state_ == ItemState::read)
        return std::nullopt;
    // A read under way is replaced by this one, which the write waits for.
    ++readGeneration_;
    applyRead(accountStorage_->load());
    if (state_ == ItemState::unreadable)
        return readFailure_;
    return std::nullopt;
}

std::optional<AnyError> AccountStore::add(const Account& account) {
    logger_.notice("add account (id: %{public}s, provider: %{public}s, url: %{private}s)",
                   account.idText(), account.provider.displayName(), account.urlText());
    if (auto error = readBeforeWriting())
        return error;
    StoredAccounts updated = *stored_;
    updated.append(account);
    if (auto error = accountStorage_->save(updated))
        return AnyError(*std::move(error));
    notifyObservers();
    stored_ = std::move(updated);
    publish();
    return std::nullopt;
}

void AccountStore::remove(const QUuid& id) {
    const QList<StoredAccounts::AccountEntry> entries = accountEntries();
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [&id](const auto& entry) {
        return entry.loaded && entry.account.id == id;
    });
    if (found != entries.cend())
        removeListed(*found);
}

void AccountStore::removeEntry(StoredAccounts::EntryKey key) {
    const QList<StoredAccounts::AccountEntry> entries = accountEntries();
    const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                    [key](const auto& entry) { return entry.key == key; });
    if (found != entries.cend())
        removeListed(*found);
}

void AccountStore::removeListed(const StoredAccounts::AccountEntry& entry) {
    // A listed entry came from a read or a save, so the item has been read.
    const Account& account = entry.account;
    logger_.notice("delete account (id: %{public}s, provider: %{public}s, url: %{private}s)",
                   account.idText(), account.provider.displayName(), account.urlText());
    notifyObservers();
    stored_->removeEntry(entry.key);
    publish();
    if (auto error = accountStorage_->save(*stored_))
        logger_.error("failed to delete account: %{public}s", error->description());
}

std::optional<Account> AccountStore::account(const QUuid& id) const {
    const QList<Account> current = accounts();
    for (const Account& account : current) {
        if (account.id == id)
            return account;
    }
    return std::nullopt;
}

bool AccountStore::Observation::isGone() const {
    return objectObserver ? object.isNull() : shared.expired();
}

void AccountStore::addObserver(const std::shared_ptr<AccountStoreObserver>& observer) {
    if (!observer)
        return;
    const bool known = std::any_of(
        observations_.cbegin(), observations_.cend(), [&observer](const Observation& entry) {
            return !entry.objectObserver && !entry.shared.owner_before(observer) &&
                   !observer.owner_before(entry.shared);
        });
    if (!known)
        observations_.push_back({.shared = observer});
}

void AccountStore::addObjectObserver(QObject* object, AccountStoreObserver* observer) {
    if (!object)
        return;
    const bool known =
        std::any_of(observations_.cbegin(), observations_.cend(),
                    [object](const Observation& entry) { return entry.object == object; });
    if (!known)
        observations_.push_back({.object = object, .objectObserver = observer});
}

void AccountStore::notifyObservers() {
    const QList<Account> current = accounts();
    // Ended by the publish() that follows every notification.
    published_->beginReading();
    std::erase_if(observations_, [](const Observation& entry) { return entry.isGone(); });
    // An observer may register others while it is told; those are told next time.
    const auto observations = observations_;
    for (const auto& entry : observations) {
        if (entry.objectObserver) {
            // An earlier observer may have destroyed this one.
            if (!entry.object.isNull())
                entry.objectObserver->accountStoreDidUpdate(current);
        } else if (const auto observer = entry.shared.lock()) {
            observer->accountStoreDidUpdate(current);
        }
    }
}

} // namespace mirevale
