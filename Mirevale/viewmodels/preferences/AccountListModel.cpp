#include "viewmodels/preferences/AccountListModel.hpp"

#include "core/support/DisplayText.hpp"
#include "viewmodels/shared/AccountStoreErrorText.hpp"

#include <algorithm>

namespace mirevale {

AccountListModel::AccountListModel(std::shared_ptr<AccountStore> accountStore, QObject* parent)
    : QAbstractListModel(parent)
    , accountStore_(std::move(accountStore)) {
    const QList<Account> accounts = accountStore_->accounts();
    rows_.reserve(accounts.size());
    for (const Account& account : accounts)
        rows_.append(rowOf(account));
    updateStorageProblem();
    connect(accountStore_.get(), &AccountStore::accountsChanged, this, &AccountListModel::update);
}

void AccountListModel::updateStorageProblem() {
    const auto problem = accountStore_->problem();
    const QString text = problem ? accountStoreErrorText(*problem) : QString();
    if (text == storageProblem_)
        return;
    storageProblem_ = text;
    emit storageProblemChanged();
}

// What the list and the detail box show of a stored account, which may hold
// anything a provider reported or a hand-edited item holds: the address
// without a password in it, and every text as DisplayText shows it.
AccountListModel::Row AccountListModel::rowOf(const Account& account) {
    const QString url = account.url.toString(
        (account.url.userName().isEmpty() ? QUrl::RemoveUserInfo : QUrl::RemovePassword) |
        QUrl::FullyEncoded);
    const QString host = account.url.host();
    return {.id = account.id,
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
    default:
        return {};
    }
}

QHash<int, QByteArray> AccountListModel::roleNames() const {
    // "id" is reserved in QML, so the id role is accountId.
    return {{Qt::DisplayRole, "display"}, {AccountIdRole, "accountId"},
            {ProviderRole, "provider"},   {ProviderNameRole, "providerName"},
            {HostRole, "host"},           {UrlRole, "url"},
            {UsernameRole, "username"}};
}

int AccountListModel::indexOf(const QString& accountId) const {
    const auto id = Account::parseUuidText(accountId);
    if (!id)
        return -1;
    const auto found =
        std::find_if(rows_.cbegin(), rows_.cend(), [&id](const Row& row) { return row.id == *id; });
    return found == rows_.cend() ? -1 : int(found - rows_.cbegin());
}

void AccountListModel::remove(const QString& accountId) {
    if (const auto id = Account::parseUuidText(accountId))
        accountStore_->remove(*id);
}

void AccountListModel::removeSelectedAccount() {
    if (selectedAccountId_.isEmpty())
        return;
    remove(selectedAccountId_);
    setSelectedAccountId({});
}

void AccountListModel::setSelectedAccountId(const QString& accountId) {
    // The same id in either letter case is the same selection.
    const auto id = Account::parseUuidText(accountId);
    const QString normalized = id ? id->toString(QUuid::WithoutBraces).toUpper() : accountId;
    if (normalized == selectedAccountId_)
        return;
    selectedAccountId_ = normalized;
    emit selectionChanged();
}

const AccountListModel::Row* AccountListModel::selectedRow() const {
    const int row = indexOf(selectedAccountId_);
    return row < 0 ? nullptr : &rows_.at(row);
}

AccountListModel::DetailState AccountListModel::detailState() const {
    if (selectedAccountId_.isEmpty())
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

void AccountListModel::update() {
    updateStorageProblem();
    QList<Row> next;
    for (const Account& account : accountStore_->accounts())
        next.append(rowOf(account));
    const qsizetype oldCount = rows_.size();

    for (qsizetype i = rows_.size() - 1; i >= 0; --i) {
        const QUuid id = rows_.at(i).id;
        if (std::none_of(next.cbegin(), next.cend(),
                         [&id](const Row& row) { return row.id == id; })) {
            beginRemoveRows({}, int(i), int(i));
            rows_.removeAt(i);
            endRemoveRows();
        }
    }
    // The store removes and appends; what is left must start the new list.
    const bool keptInOrder =
        rows_.size() <= next.size() &&
        std::equal(rows_.cbegin(), rows_.cend(), next.cbegin(),
                   [](const Row& kept, const Row& row) { return kept.id == row.id; });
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
    if (!selectedAccountId_.isEmpty())
        emit selectionChanged();
}

} // namespace mirevale
