#pragma once

#include "core/desktop/Clipboard.hpp"
#include "core/desktop/UrlOpener.hpp"
#include "core/events/SearchBarCommand.hpp"
#include "core/logging/Logger.hpp"
#include "core/support/AnyError.hpp"
#include "core/support/TaskQueue.hpp"
#include "viewmodels/search/SearchResultListModel.hpp"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace mirevale {

// One result tab of the search panel as QML sees it: the load state, the
// query, the filtered results as a list model, the selection and hover by
// result id, and the result actions. SearchViewModel<Item> (Repository or
// MergeRequest) holds the logic; this base holds what QML binds to.
//
// Indexes ("index", "at") are positions in the filtered list. Every member
// runs on the main thread.
//
// The list's reactions live here, so QML stays thin: setting `query` filters,
// selects the first result and clears the hover; a change of the loaded
// results filters again and selects the first result only when the selected
// one is gone.
class SearchViewModelBase : public QObject {
    Q_OBJECT

    // The load state; `initial` until the first load.
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    // The last load failed because no account is configured: show the
    // no-accounts message instead of the list.
    Q_PROPERTY(bool failedForNoAccounts READ failedForNoAccounts NOTIFY stateChanged)
    // What the error popover lists: one text per provider failure, or the
    // general text for any other failure, each as DisplayText shows texts;
    // empty when there is nothing to show (not failed, or failed for lack of
    // accounts).
    Q_PROPERTY(QStringList errorMessages READ errorMessages NOTIFY stateChanged)
    // The panel's query, which the panel's model sets.
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // The filtered results in display order (roles: SearchResultListModel::Role).
    Q_PROPERTY(QAbstractItemModel* filteredItems READ filteredItemsModel CONSTANT)
    Q_PROPERTY(int filteredCount READ filteredCount NOTIFY filteredItemsChanged)
    // How many results the last load kept.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    // The selected result's id; empty for none. It may name a result that is
    // not in the filtered list, which counts as nothing selected.
    Q_PROPERTY(QString selectedItemID READ selectedItemIDText WRITE setSelectedItemIDText NOTIFY
                   selectedItemIDChanged)
    // The id of the result under the pointer; empty for none.
    Q_PROPERTY(QString hoveredItemID READ hoveredItemIDText NOTIFY hoveredItemIDChanged)
    // The selected result's index, or -1.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    // The first result is the selected one (the list then scrolls to its top).
    Q_PROPERTY(bool firstItemSelected READ isFirstItemSelected NOTIFY selectionChanged)
    // The section names of the filtered results in display order; an unnamed
    // section (repositories have one) is the empty text.
    Q_PROPERTY(QStringList sectionNames READ sectionNames NOTIFY filteredItemsChanged)
    // What the view shows below the search bar, by the load state.
    Q_PROPERTY(Content content READ content NOTIFY presentationChanged)
    // The bar's small progress indicator: a load runs while results are on screen.
    Q_PROPERTY(bool showsProgressInBar READ showsProgressInBar NOTIFY presentationChanged)

public:
    // Written with capitals so QML can name them (SearchViewModelBase.Loading).
    enum State { Initial, Loading, Success, Failed };
    Q_ENUM(State)

    // The content below the search bar: a clear area that starts the first
    // load, a large progress indicator, the result list, or the message that
    // sends the user to add an account.
    enum Content { ClearContent, ProgressContent, ListContent, NoAccountsContent };
    Q_ENUM(Content)

    // The failure a failed state carries, as far as the view tells them apart.
    enum class FailureKind { none, noAccounts, other };

    // What the view and its bar show for one load state.
    struct Presentation {
        Content content;
        bool barShowsProgress; // the bar's small progress indicator
        bool barShowsErrorIcon;
        bool operator==(const Presentation&) const = default;
    };
    static Presentation presentationFor(State state, bool hasFilteredItems, FailureKind failure);

    // How the list answers a change of the selection.
    enum ScrollMove {
        ScrollToTop,         // nothing selected, or the first result: the very top
        ScrollToSelectedRow, // the smallest move that shows the selected row
        KeepScrollPosition,  // the selected id names no row on display
    };
    Q_ENUM(ScrollMove)
    static ScrollMove scrollMoveFor(bool hasSelection, int selectedIndex);

    // What a model needs besides its loader, pin store and account store.
    // Hides the window that shows the view: the window layer makes it over its
    // window, held weakly; an empty one hides nothing.
    using HideWindow = std::function<void()>;

    struct Services {
        std::shared_ptr<TaskQueue> mainQueue;       // deliveries and the deferred failure
        std::shared_ptr<TaskQueue> backgroundQueue; // where a load subscribes
        std::shared_ptr<UrlOpener> urlOpener;
        std::shared_ptr<Clipboard> clipboard;
        Logger logger; // the "search" category
    };

    State state() const { return state_; }
    // The error of the failed state; nothing in the other states.
    const std::optional<AnyError>& error() const { return error_; }
    bool failedForNoAccounts() const;
    QStringList errorMessages() const;

    const QString& query() const { return query_; }
    void setQuery(const QString& query);

    SearchResultListModel* filteredItemsModel() { return listModel_; }
    virtual int filteredCount() const = 0;
    virtual int itemCount() const = 0;

    const std::optional<QString>& selectedItemID() const { return selectedItemID_; }
    void setSelectedItemID(const std::optional<QString>& id);
    const std::optional<QString>& hoveredItemID() const { return hoveredItemID_; }
    void setHoveredItemID(const std::optional<QString>& id);

    QString selectedItemIDText() const { return selectedItemID_.value_or(QString()); }
    void setSelectedItemIDText(const QString& id);
    QString hoveredItemIDText() const { return hoveredItemID_.value_or(QString()); }
    int selectedIndex() const;
    virtual QStringList sectionNames() const = 0;

    Content content() const { return presentation().content; }
    bool showsProgressInBar() const { return presentation().barShowsProgress; }
    Presentation presentation() const;

    // Starts a load; reloadCache bypasses the loader's cache. The running
    // load, if any, is replaced and changes nothing more.
    Q_INVOKABLE virtual void load(bool reloadCache) = 0;
    // Sets the filtered list to the results that match the query, ordered by
    // section and then by rank, loaded order within.
    Q_INVOKABLE virtual void filter(const QString& query) = 0;
    // Filters by `query`, selects the first result and clears the hover: what
    // the list does when it is shown and whenever the query changes.
    Q_INVOKABLE void applyQuery();
    // Moves the selection by offset (-1 up, +1 down) without wrapping; from
    // no selection, to the first result.
    virtual void navigate(int offset) = 0;
    // Selects the result at the index; an index out of range clears the selection.
    Q_INVOKABLE virtual void selectItem(int index) = 0;
    // Marks the result at the index hovered; -1 (or out of range) clears the hover.
    Q_INVOKABLE virtual void hoverItemAt(int index) = 0;
    Q_INVOKABLE bool isFirstItemSelected() const;
    // The pointer left the row of this result: the hover goes, unless another
    // row has taken it meanwhile (its enter may arrive before this leave).
    Q_INVOKABLE void unhoverItem(const QString& id);
    // The scroll rule for the current selection.
    Q_INVOKABLE ScrollMove scrollMove() const;
    // Ctrl+R: reloads without the cache while the list is on display;
    // anything else on display ignores it.
    void refresh();
    // Hides the panel, then opens the selected result in the browser.
    Q_INVOKABLE virtual void openSelectedItem() = 0;
    // Puts the selected result's address on the clipboard; the panel stays.
    virtual void copySelectedItemURL() = 0;
    // Sets or clears the pinned flag of the loaded result equal to the one at
    // the index (the pin store is not written).
    Q_INVOKABLE virtual void pinItemAt(int index) = 0;
    Q_INVOKABLE virtual void unpinItemAt(int index) = 0;
    // What the pin control does: writes the pin store, then pins or unpins
    // the result at the index.
    Q_INVOKABLE virtual void togglePinAt(int index) = 0;
    // What Ctrl+P does: togglePinAt() on the selected result, if any.
    virtual void togglePinOfSelectedItem() = 0;

    // The search field's keys while this tab is on display, as the panel
    // hands them on. Up, Down and Return act on the list, and copy and pin on
    // its selected result, only while the list is on display; Escape hides
    // the window whatever is shown. The tab switches are the panel's own.
    void perform(SearchBarCommand command);
    void copyShortcut();
    void pinShortcut();

signals:
    void stateChanged();
    void queryChanged();
    // The loaded results differ from before (a pinned flag counts).
    void itemsChanged();
    void filteredItemsChanged();
    void selectedItemIDChanged();
    void hoveredItemIDChanged();
    // selectedIndex or firstItemSelected may have changed.
    void selectionChanged();
    // content or showsProgressInBar changed.
    void presentationChanged();

protected:
    SearchViewModelBase(HideWindow hideWindow, Services services, QObject* parent);

    // The filtered position of the result with this id, or -1. O(1).
    virtual int positionOfID(const QString& id) const = 0;
    // One role of the filtered result at the position.
    virtual QVariant filteredData(int position, int role) const = 0;

    void setLoading();
    void setSucceeded();
    void setFailed(AnyError error);

    // After a filter: the count and the selected index may be new.
    void filterApplied();

    const HideWindow& hideWindow() const { return hideWindow_; }
    const Services& services() const { return services_; }
    const Logger& logger() const { return services_.logger; }

private:
    // One text per provider failure or stored-accounts problem; the general
    // text for anything else.
    static QStringList messagesOf(const AnyError& error);
    void selectionRowChanged(const std::optional<QString>& id, int role);
    void updatePresentation();

    HideWindow hideWindow_;
    Services services_;
    SearchResultListModel* listModel_; // child
    State state_ = Initial;
    std::optional<AnyError> error_;
    QString query_;
    std::optional<QString> selectedItemID_;
    std::optional<QString> hoveredItemID_;
    Presentation shownPresentation_{ClearContent, false, false};
};

} // namespace mirevale
