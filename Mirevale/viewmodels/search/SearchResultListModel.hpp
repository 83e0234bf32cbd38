#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <functional>

namespace mirevale {

// The filtered results of a search as a list for QML: one row per result, in
// display order. It reads its rows through the functions it is given and
// passes on the changes its owner reports; a new query resets it, a pin
// change moves one row.
class SearchResultListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        ItemIDRole = Qt::UserRole + 1, // "itemID": the result's id ("id" is taken in QML)
        NameRole,                      // "name", as DisplayText shows it
        UrlRole,                       // "url": the address text, unparsed
        PinnedRole,                    // "pinned"
        SectionNameRole,               // "sectionName": the section's header text, may be empty
        SectionOrderRole,              // "sectionOrder": lower sections come first
        SelectedRole,                  // "selected": the row is the selected result
        HoveredRole,                   // "hovered": the row is the hovered result
        RepositoryNameRole,            // "repositoryName": merge requests only, as "name"
        IsOwnerRole,                   // "isOwner": merge requests only
    };
    Q_ENUM(Role)

    // Where the rows come from: how many there are, and one role of a row.
    struct Rows {
        std::function<int()> count;
        std::function<QVariant(int row, int role)> data;
    };

    SearchResultListModel(Rows rows, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the owner changes. Between the begin and the end of a reset or a
    // move the rows may change; outside them they must not.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    // One row moves from `from` to `to`; false when that is no move.
    bool beginMove(int from, int to);
    void endMove() { endMoveRows(); }
    // The rows first to last show other data: all roles, or those given.
    void rowsChanged(int first, int last, const QList<int>& roles = {});

private:
    Rows rows_;
};

} // namespace mirevale
