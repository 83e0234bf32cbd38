#include "viewmodels/search/SearchResultListModel.hpp"

#include "viewmodels/search/SearchViewModelBase.hpp"

namespace mirevale {

SearchResultListModel::SearchResultListModel(SearchViewModelBase& owner)
    : QAbstractListModel(&owner)
    , owner_(owner) {}

int SearchResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : owner_.filteredCount();
}

QVariant SearchResultListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return owner_.filteredData(index.row(), role);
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

} // namespace mirevale
