#include "core/accounts/AccountStore.hpp"

#include <algorithm>

namespace mirevale {

AccountStore::AccountStore(std::shared_ptr<KeychainStorage> accountStorage, Logger logger,
                           QObject* parent)
    : QObject(parent)
    , accountStorage_(std::move(accountStorage))
    , logger_(std::move(logger)) {}

QList<Account> AccountStore::accounts() const {
    const std::lock_guard lock(accountsMutex_);
    return accounts_;
}

void AccountStore::publish(QList<Account> accounts) {
    {
        const std::lock_guard lock(accountsMutex_);
        accounts_.swap(accounts);
    }
    // The old list is released here, outside the lock.
    emit accountsChanged();
}

void AccountStore::load() {
    logger_.info("load accounts");
    auto loaded = accountStorage_->load();
    if (!loaded) {
        logger_.error("failed to load accounts: %{public}s", loaded.error().description());
        // An item that was read but is not a list of accounts is replaced by
        // the next save; one that could not be read is not written over.
        if (loaded.error().is<DecodingError>())
            itemRead_ = true;
        return;
    }
    itemRead_ = true;
    publish(loaded->value_or(QList<Account>()));
}

std::optional<AnyError> AccountStore::readBeforeWriting() {
    if (itemRead_)
        return std::nullopt;
    auto loaded = accountStorage_->load();
    if (!loaded) {
        if (!loaded.error().is<DecodingError>())
            return loaded.error();
        logger_.error("failed to load accounts: %{public}s", loaded.error().description());
        itemRead_ = true;
        return std::nullopt;
    }
    itemRead_ = true;
    // Nothing has been saved without a read, so the list is still empty here;
    // the stored accounts become the list that the change applies to.
    if (loaded->has_value())
        publish(**loaded);
    return std::nullopt;
}

std::optional<AnyError> AccountStore::save(const QList<Account>& accounts) {
    if (auto error = accountStorage_->save(accounts))
        return AnyError(*std::move(error));
    return std::nullopt;
}

std::optional<AnyError> AccountStore::add(const Account& account) {
    logger_.notice("add account (id: %{public}s, provider: %{public}s, url: %{private}s)",
                   account.idText(), account.provider.displayName(), account.urlText());
    if (auto error = readBeforeWriting())
        return error;
    QList<Account> updated = accounts();
    updated.append(account);
    if (auto error = save(updated))
        return error;
    notifyObservers();
    publish(std::move(updated));
    return std::nullopt;
}

void AccountStore::remove(const QUuid& id) {
    QList<Account> updated = accounts();
    const auto found = std::find_if(updated.cbegin(), updated.cend(),
                                    [&id](const Account& account) { return account.id == id; });
    if (found == updated.cend())
        return;
    logger_.notice("delete account (id: %{public}s, provider: %{public}s, url: %{private}s)",
                   found->idText(), found->provider.displayName(), found->urlText());
    updated.erase(found);
    notifyObservers();
    publish(updated);
    // A list with accounts in it came from a read or a save, so the item has
    // been read by now; the check stays as the guard of every write.
    auto error = readBeforeWriting();
    if (!error)
        error = save(updated);
    if (error)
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
