#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/model/Account.hpp"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QUuid>
#include <memory>

namespace mirevale {

// The accounts of the store, in its order, for the accounts tab: one row per
// account with what the list and the detail box show, and the selected
// account by id. No row or property carries a token, or a password that a
// stored address holds; the model keeps neither.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The selected account's id as in the accountId role; empty for none.
    Q_PROPERTY(QString selectedAccountId READ selectedAccountId WRITE setSelectedAccountId NOTIFY
                   selectionChanged)
    Q_PROPERTY(DetailState detailState READ detailState NOTIFY selectionChanged)
    // The selected account's data while detailState is Found, else empty.
    Q_PROPERTY(QString selectedProviderName READ selectedProviderName NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedUrl READ selectedUrl NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedUsername READ selectedUsername NOTIFY selectionChanged)
    // What kept the store from reading the stored accounts, for the user;
    // empty when every stored account was read.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)

public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1, // upper-case UUID text
        ProviderRole,                     // "github", "gitlab" or "bitbucket"
        ProviderNameRole,                 // "GitHub", "GitLab" or "Bitbucket"
        HostRole,                         // the address's host, or the whole address without one
        UrlRole,                          // the whole address text, without a password
        UsernameRole,                     // these three as DisplayText shows them
    };
    Q_ENUM(Role)

    // What the detail box shows.
    enum class DetailState {
        NoSelection, // the placeholder
        Found,       // the account's rows
        NotFound,    // the selected id is no longer in the store
    };
    Q_ENUM(DetailState)

    explicit AccountListModel(std::shared_ptr<AccountStore> accountStore,
                              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }

    // The row of the account, or -1.
    Q_INVOKABLE int indexOf(const QString& accountId) const;
    // Removes the account from the store at once; an unknown id does nothing.
    Q_INVOKABLE void remove(const QString& accountId);
    // Removes the selected account, if any, and clears the selection.
    Q_INVOKABLE void removeSelectedAccount();

    const QString& selectedAccountId() const { return selectedAccountId_; }
    void setSelectedAccountId(const QString& accountId);
    DetailState detailState() const;
    QString selectedProviderName() const;
    QString selectedUrl() const;
    QString selectedUsername() const;
    const QString& storageProblem() const { return storageProblem_; }

signals:
    void countChanged();
    void selectionChanged();
    void storageProblemChanged();

private:
    struct Row {
        QUuid id;
        QString idText;
        QString provider;
        QString providerName;
        QString host;
        QString url;
        QString username;

        bool operator==(const Row&) const = default;
    };

    static Row rowOf(const Account& account);
    // Follows the store's list: removals and appends row by row, anything else as a reset.
    void update();
    void updateStorageProblem();
    const Row* selectedRow() const;

    std::shared_ptr<AccountStore> accountStore_;
    QList<Row> rows_;
    QString selectedAccountId_;
    QString storageProblem_;
};

} // namespace mirevale
