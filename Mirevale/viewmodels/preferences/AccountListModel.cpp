#include "viewmodels/preferences/AccountListModel.hpp"

#include "core/support/DisplayText.hpp"
#include "viewmodels/shared/AccountStoreErrorText.hpp"

#include <algorithm>

namespace mirevale {

AccountListModel::AccountListModel(std::shared_ptr<AccountStore> accountStore, QObject* parent)
    : QAbstractListModel(parent)
    , accountStore_(std::move(accountStore)) {
    const QList<StoredAccounts::AccountEntry> entries = accountStore_->accountEntries();
    rows_.reserve(entries.size());
    for (const auto& entry : entries)
        rows_.append(rowOf(entry));
    updateStorageProblem();
    connect(accountStore_.get(), &AccountStore::accountsChanged, this, &AccountListModel::update);
}

void AccountListModel::updateStorageProblem() {
    const auto problem = accountStore_->problem();
    // The keyring's own error text is in it, of any length and content.
    const QString text =
        problem ? DisplayText::line(accountStoreErrorText(*problem), DisplayText::textLength)
                : QString();
    if (text == storageProblem_)
        return;
    storageProblem_ = text;
    emit storageProblemChanged();
}

// What the list and the detail box show of a stored entry, which may hold
// anything a provider reported or a hand-edited item holds: the address
// without a password in it, and every text as DisplayText shows it.
AccountListModel::Row AccountListModel::rowOf(const StoredAccounts::AccountEntry& entry) {
    const Account& account = entry.account;
    const QString url = account.url.toString(
        (account.url.userName().isEmpty() ? QUrl::RemoveUserInfo : QUrl::RemovePassword) |
        QUrl::FullyEncoded);
    const QString host = account.url.host();
    return {.entry = entry.key,
            .repeat = !entry.loaded,
            .idText = account.idText(),
            .provider = account.provider.rawValue(),
            .providerName = account.provider.displayName(),
            .host = DisplayText::line(host.isEmpty() ? url : host, DisplayText::nameLength),
            .url = DisplayText::line(url, DisplayText::textLength),
            .username = DisplayText::line(account.username, DisplayText::nameLength)};
}

int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case HostRole:
        return row.host;
    case AccountIdRole:
        return row.idText;
    case ProviderRole:
        return row.provider;
    case ProviderNameRole:
        return row.providerName;
    case UrlRole:
        return row.url;
    case UsernameRole:
        return row.username;
    case EntryRole:
        return row.entry;
    case RepeatRole:
        return row.repeat;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const {
    // "id" is reserved in QML, so the id role is accountId.
    return {{Qt::DisplayRole, "display"}, {AccountIdRole, "accountId"},
            {ProviderRole, "provider"},   {ProviderNameRole, "providerName"},
            {HostRole, "host"},           {UrlRole, "url"},
            {UsernameRole, "username"},   {EntryRole, "entry"},
            {RepeatRole, "repeat"}};
}

int AccountListModel::rowOfEntry(int entry) const {
    const auto found = std::find_if(rows_.cbegin(), rows_.cend(),
                                    [entry](const Row& row) { return row.entry == entry; });
    return found == rows_.cend() ? -1 : int(found - rows_.cbegin());
}

void AccountListModel::removeEntry(int entry) {
    accountStore_->removeEntry(entry);
}

void AccountListModel::removeSelectedAccount() {
    if (selectedEntry_ < 0)
        return;
    removeEntry(selectedEntry_);
    setSelectedEntry(-1);
}

void AccountListModel::setSelectedEntry(int entry) {
    const int normalized = std::max(entry, -1);
    if (normalized == selectedEntry_)
        return;
    selectedEntry_ = normalized;
    emit selectionChanged();
}

const AccountListModel::Row* AccountListModel::selectedRow() const {
    const int row = rowOfEntry(selectedEntry_);
    return row < 0 ? nullptr : &rows_.at(row);
}

AccountListModel::DetailState AccountListModel::detailState() const {
    if (selectedEntry_ < 0)
        return DetailState::NoSelection;
    return selectedRow() ? DetailState::Found : DetailState::NotFound;
}

QString AccountListModel::selectedProviderName() const {
    const Row* row = selectedRow();
    return row ? row->providerName : QString();
}

QString AccountListModel::selectedUrl() const {
    const Row* row = selectedRow();
    return row ? row->url : QString();
}

QString AccountListModel::selectedUsername() const {
    const Row* row = selectedRow();
    return row ? row->username : QString();
}

bool AccountListModel::selectedIsRepeat() const {
    const Row* row = selectedRow();
    return row && row->repeat;
}

void AccountListModel::update() {
    updateStorageProblem();
    QList<Row> next;
    for (const auto& entry : accountStore_->accountEntries())
        next.append(rowOf(entry));
    const qsizetype oldCount = rows_.size();

    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const StoredAccounts::EntryKey entry = rows_.at(i).entry;
        if (std::none_of(next.cbegin(), next.cend(),
                         [entry](const Row& row) { return row.entry == entry; })) {
            beginRemoveRows({}, int(i), int(i));
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    // The store removes and appends; what is left must start the new list.
    const bool keptInOrder =
        rows_.size() <= next.size() &&
        std::equal(rows_.cbegin(), rows_.cend(), next.cbegin(),
                   [](const Row& kept, const Row& row) { return kept.entry == row.entry; });
    if (keptInOrder) {
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (rows_.at(i) != next.at(i)) {
                rows_[i] = next.at(i);
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        if (next.size() > rows_.size()) {
            beginInsertRows({}, int(rows_.size()), int(next.size() - 1));
            rows_ = std::move(next);
            endInsertRows();
        }
    } else {
        beginResetModel();
        rows_ = std::move(next);
        endResetModel();
    }

    if (rows_.size() != oldCount)
        emit countChanged();
    if (selectedEntry_ >= 0)
        emit selectionChanged();
}

} // namespace mirevale
