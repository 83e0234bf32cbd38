#include "viewmodels/search/SearchResultListModel.hpp"

namespace mirevale {

SearchResultListModel::SearchResultListModel(Rows rows, QObject* parent)
    : QAbstractListModel(parent)
    , rows_(std::move(rows)) {}

int SearchResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.count();
}

QVariant SearchResultListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return rows_.data(index.row(), role);
}

QHash<int, QByteArray> SearchResultListModel::roleNames() const {
    return {
        {ItemIDRole, "itemID"},
        {NameRole, "name"},
        {UrlRole, "url"},
        {PinnedRole, "pinned"},
        {SectionNameRole, "sectionName"},
        {SectionOrderRole, "sectionOrder"},
        {SelectedRole, "selected"},
        {HoveredRole, "hovered"},
        {RepositoryNameRole, "repositoryName"},
        {IsOwnerRole, "isOwner"},
    };
}

bool SearchResultListModel::beginMove(int from, int to) {
    // Qt counts the destination before the move: moving down lands before to + 1.
    return beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void SearchResultListModel::rowsChanged(int first, int last, const QList<int>& roles) {
    if (first > last)
        return;
    emit dataChanged(index(first), index(last), roles);
}

} // namespace mirevale
