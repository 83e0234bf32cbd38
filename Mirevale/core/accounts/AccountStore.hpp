#pragma once

#include "core/accounts/AccountStoreError.hpp"
#include "core/accounts/AccountStoreObserver.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/accounts/PublishedAccounts.hpp"
#include "core/accounts/StoredAccounts.hpp"
#include "core/logging/Logger.hpp"
#include "core/model/Account.hpp"
#include "core/support/AnyError.hpp"
#include "core/support/TaskQueue.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <concepts>
#include <memory>
#include <optional>
#include <vector>

namespace mirevale {

// The application's one list of accounts, kept in the keychain. Everything but
// accounts() and published() runs on the main thread; those two may also be
// used from the background loads, and always give one whole list, the old or
// the new.
//
// Nothing is written over stored accounts the store has not read: before its
// first save the store reads the item if it has not, and a save fails when the
// item cannot be read. Entries of the item that are not accounts, and entries
// that repeat an earlier entry's id, are kept as they are stored, in their
// places, by every save; only the first entry of each id is loaded.
class AccountStore : public QObject {
    Q_OBJECT

public:
    // Where load() reads the keychain, off the main thread, and the main
    // queue that takes the outcome back. Without them load() reads at once on
    // the calling thread.
    struct Reading {
        std::shared_ptr<TaskQueue> readQueue;
        std::shared_ptr<TaskQueue> mainQueue;
    };

    AccountStore(std::shared_ptr<KeychainStorage> accountStorage, Logger logger,
                 Reading reading = {}, QObject* parent = nullptr);
    ~AccountStore() override;

    // A copy of the published list, in insertion order: the loaded accounts.
    QList<Account> accounts() const;
    // Every stored entry that is an account, repeats included, in item order:
    // what the accounts tab lists. Main thread only.
    QList<StoredAccounts::AccountEntry> accountEntries() const;
    // What the loads work from; they may hold it longer than the store lives.
    std::shared_ptr<const PublishedAccounts> published() const { return published_; }
    // What kept the store from reading every stored account, if anything.
    std::optional<AccountStoreError> problem() const;
    // Whether the keychain read that load() started is under way.
    bool isReading() const { return state_ == ItemState::reading; }

    // Reads the keychain item; a missing item gives an empty list, a failure
    // is logged and leaves the list as it is. Observers are not told. With a
    // read queue it returns at once and the list is published when the read
    // has its outcome; the loads wait for it meanwhile.
    void load();
    // Saves the list with the account appended, then tells the observers and
    // publishes it. On failure nothing changes and the error is returned.
    [[nodiscard]] std::optional<AnyError> add(const Account& account);
    // Tells the observers, removes the loaded account with the id from the
    // published list and saves; a failed save is logged and the removal kept.
    void remove(const QUuid& id);
    // The same for one listed entry, a repeat or the loaded one: what the
    // accounts tab's rows remove. A removed loaded account's repeat, if any,
    // is loaded in its place.
    void removeEntry(StoredAccounts::EntryKey key);
    // The loaded account with the id.
    std::optional<Account> account(const QUuid& id) const;

    // Held weakly: a released observer is dropped at the next notification.
    // Adding the same observer again keeps one entry.
    void addObserver(const std::shared_ptr<AccountStoreObserver>& observer);
    // The same for an object owned by Qt (a view model made by a view): it is
    // held through a QPointer and dropped once destroyed.
    template <class Observer>
    requires std::derived_from<Observer, QObject> &&
        std::derived_from<Observer, AccountStoreObserver>
    void addObserver(Observer* observer) { addObjectObserver(observer, observer); }

signals:
    // The published list, or what kept the store from reading it, has changed.
    void accountsChanged();

private:
    // One registered observer: shared, or a QObject that Qt owns.
    struct Observation {
        std::weak_ptr<AccountStoreObserver> shared;
        QPointer<QObject> object;
        AccountStoreObserver* objectObserver = nullptr; // valid while `object` lives

        bool isGone() const;
    };
    enum class ItemState {
        unread,     // not read yet
        reading,    // load()'s read is under way
        read,       // read, or found missing: stored_ holds it
        unreadable, // the last read failed and none succeeded before
    };
    using ReadOutcome = Expected<std::optional<StoredAccounts>, AnyError>;

    void addObjectObserver(QObject* object, AccountStoreObserver* observer);
    // Tells the observers of a change about to be published; the loads they
    // start meanwhile wait for the new list.
    void notifyObservers();
    void publish();
    // Removes the listed entry: logs, tells, publishes and saves.
    void removeListed(const StoredAccounts::AccountEntry& entry);
    // Takes a read's outcome: the stored entries, or the failure.
    void applyRead(const ReadOutcome& outcome);
    // Reads the item now unless a read has succeeded, so that a save never
    // writes over accounts it has not seen. The error of a failed read.
    std::optional<AnyError> readBeforeWriting();

    std::shared_ptr<KeychainStorage> accountStorage_;
    Logger logger_;
    Reading reading_;

    std::shared_ptr<PublishedAccounts> published_;
    ItemState state_ = ItemState::unread;
    std::optional<StoredAccounts> stored_;
    std::optional<AnyError> readFailure_; // while unreadable
    // Tells the outcome of the read under way from that of a read it replaced.
    quint64 readGeneration_ = 0;

    std::vector<Observation> observations_;
};

} // namespace mirevale
