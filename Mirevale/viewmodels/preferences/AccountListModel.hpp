#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/model/Account.hpp"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <memory>

namespace mirevale {

// The accounts of the store, in its order, for the accounts tab: one row per
// stored entry that is an account, with what the list and the detail box
// show, and the selected row by its entry. Two entries may name one account
// id (an edited or copied item): each is a row of its own, the later one not
// loaded, and selecting or removing a row acts on its own entry. No row or
// property carries a token, or a password that a stored address holds; the
// model keeps neither.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The selected row's entry as in the entry role; -1 for none.
    Q_PROPERTY(int selectedEntry READ selectedEntry WRITE setSelectedEntry NOTIFY selectionChanged)
    Q_PROPERTY(DetailState detailState READ detailState NOTIFY selectionChanged)
    // The selected account's data while detailState is Found, else empty.
    Q_PROPERTY(QString selectedProviderName READ selectedProviderName NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedUrl READ selectedUrl NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedUsername READ selectedUsername NOTIFY selectionChanged)
    // The selected row repeats an earlier row's account id, so it is not loaded.
    Q_PROPERTY(bool selectedIsRepeat READ selectedIsRepeat NOTIFY selectionChanged)
    // What kept the store from reading the stored accounts, for the user, as
    // DisplayText shows texts; empty when every stored account was read.
    Q_PROPERTY(QString storageProblem READ storageProblem NOTIFY storageProblemChanged)

public:
    enum Role {
        AccountIdRole = Qt::UserRole + 1, // upper-case UUID text
        ProviderRole,                     // "github", "gitlab" or "bitbucket"
        ProviderNameRole,                 // "GitHub", "GitLab" or "Bitbucket"
        HostRole,                         // the address's host, or the whole address without one
        UrlRole,                          // the whole address text, without a password
        UsernameRole,                     // these three as DisplayText shows them
        EntryRole,  // the stored entry, which selecting and removing the row act on
        RepeatRole, // true when an earlier row has the same account id: not loaded
    };
    Q_ENUM(Role)

    // What the detail box shows.
    enum class DetailState {
        NoSelection, // the placeholder
        Found,       // the account's rows
        NotFound,    // the selected entry is no longer in the store
    };
    Q_ENUM(DetailState)

    explicit AccountListModel(std::shared_ptr<AccountStore> accountStore,
                              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }

    // The row of the entry, or -1.
    Q_INVOKABLE int rowOfEntry(int entry) const;
    // Removes the row's entry from the store at once; an unknown entry does nothing.
    Q_INVOKABLE void removeEntry(int entry);
    // Removes the selected row's entry, if any, and clears the selection.
    Q_INVOKABLE void removeSelectedAccount();

    int selectedEntry() const { return selectedEntry_; }
    void setSelectedEntry(int entry);
    DetailState detailState() const;
    QString selectedProviderName() const;
    QString selectedUrl() const;
    QString selectedUsername() const;
    bool selectedIsRepeat() const;
    const QString& storageProblem() const { return storageProblem_; }

signals:
    void countChanged();
    void selectionChanged();
    void storageProblemChanged();

private:
    struct Row {
        StoredAccounts::EntryKey entry;
        bool repeat;
        QString idText;
        QString provider;
        QString providerName;
        QString host;
        QString url;
        QString username;

        bool operator==(const Row&) const = default;
    };

    static Row rowOf(const StoredAccounts::AccountEntry& entry);
    // Follows the store's entries: removals and appends row by row, anything else as a reset.
    void update();
    void updateStorageProblem();
    const Row* selectedRow() const;

    std::shared_ptr<AccountStore> accountStore_;
    QList<Row> rows_;
    int selectedEntry_ = -1;
    QString storageProblem_;
};

} // namespace mirevale
