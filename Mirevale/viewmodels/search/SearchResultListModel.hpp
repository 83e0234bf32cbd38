#pragma once

#include <QAbstractListModel>
#include <QHash>

namespace mirevale {

class SearchViewModelBase;

// The filtered results of a search view model as a list for QML: one row per
// result, in display order. It reads its rows from the view model, which
// alone changes them; a new query resets it, a pin change moves one row.
class SearchResultListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemIDRole = Qt::UserRole + 1, // "itemID": the result's id ("id" is taken in QML)
        NameRole,                      // "name"
        UrlRole,                       // "url": the address text, unparsed
        PinnedRole,                    // "pinned"
        SectionNameRole,               // "sectionName": the section's header text, may be empty
        SectionOrderRole,              // "sectionOrder": lower sections come first
        SelectedRole,                  // "selected": the row is the selected result
        HoveredRole,                   // "hovered": the row is the hovered result
        RepositoryNameRole,            // "repositoryName": merge requests only
        IsOwnerRole,                   // "isOwner": merge requests only
    };
    Q_ENUM(Role)

    explicit SearchResultListModel(SearchViewModelBase& owner);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class SearchViewModelBase;

    SearchViewModelBase& owner_;
};

} // namespace mirevale
