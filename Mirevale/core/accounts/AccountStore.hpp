#pragma once

#include "core/accounts/AccountStoreObserver.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/logging/Logger.hpp"
#include "core/model/Account.hpp"
#include "core/support/AnyError.hpp"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mirevale {

// The application's one list of accounts, kept in the keychain. Everything but
// accounts() runs on the main thread; accounts() may also be called from the
// background loads, and always returns one whole list, the old or the new.
class AccountStore : public QObject {
    Q_OBJECT

public:
    AccountStore(std::shared_ptr<KeychainStorage> accountStorage, Logger logger,
                 QObject* parent = nullptr);

    // A copy of the published list, in insertion order.
    QList<Account> accounts() const;

    // Reads the keychain item; a missing item gives an empty list, a failure
    // is logged and leaves the list as it is. Observers are not told.
    void load();
    // Saves the list with the account appended, then tells the observers and
    // publishes it. On failure nothing changes and the error is returned.
    [[nodiscard]] std::optional<AnyError> add(const Account& account);
    // Tells the observers, removes the account from the published list and
    // saves; a failed save is logged and the removal kept.
    void remove(const QUuid& id);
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
    // The published list has changed.
    void accountsChanged();

private:
    // One registered observer: shared, or a QObject that Qt owns.
    struct Observation {
        std::weak_ptr<AccountStoreObserver> shared;
        QPointer<QObject> object;
        AccountStoreObserver* objectObserver = nullptr; // valid while `object` lives

        bool isGone() const;
        AccountStoreObserver* observer() const;
    };

    void addObjectObserver(QObject* object, AccountStoreObserver* observer);
    void notifyObservers();
    void publish(QList<Account> accounts);
    // Reads the item when no read has succeeded yet, so that a save never
    // writes over accounts it has not seen. The error of a failed read.
    std::optional<AnyError> readBeforeWriting();
    std::optional<AnyError> save(const QList<Account>& accounts);

    std::shared_ptr<KeychainStorage> accountStorage_;
    Logger logger_;

    mutable std::mutex accountsMutex_;
    QList<Account> accounts_; // replaced whole, under accountsMutex_

    std::vector<Observation> observations_;
    // Whether the item has been read (or found missing, or found unreadable
    // and so to be replaced) since the store was made.
    bool itemRead_ = false;
};

} // namespace mirevale
