#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/logging/Logger.hpp"
#include "core/settings/UserSettings.hpp"
#include "core/support/TaskQueue.hpp"
#include "viewmodels/panel/SearchFieldModel.hpp"
#include "viewmodels/panel/SearchTabViewModel.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace mirevale {

// The state of the panel's content that outlives any one view: the query both
// tabs share, the tab selection and the time of last activity. A panel shown
// again after it stayed hidden for the expiry setting starts fresh: empty
// query, Repositories tab.
//
// The search of the tab on display is shown to it: that search filters by the
// query, and the search field's keys go to it here, in C++ (Tab and Shift+Tab
// switch the tabs instead). It is held weakly, so a search that has ended, or
// that the next tab's search has replaced, receives nothing.
class SearchPanelViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(mirevale::SearchTabViewModel* tabModel READ tabModel CONSTANT)
    // The search field's text on its way to the query, and its keys.
    Q_PROPERTY(mirevale::SearchFieldModel* field READ field CONSTANT)

public:
    using Date = std::chrono::system_clock::time_point;
    using Clock = std::function<Date()>;

    // Watches the panel's appearing and disappearing on the notification centre;
    // the search field's edits reach the query through the main queue.
    SearchPanelViewModel(std::shared_ptr<UserSettings> userSettings,
                         std::shared_ptr<NotificationCenter> notificationCenter,
                         std::shared_ptr<TaskQueue> mainQueue, Clock clock, Logger logger,
                         QObject* parent = nullptr);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    SearchTabViewModel* tabModel() { return &tabModel_; }
    SearchFieldModel* field() const { return field_; }
    Date lastActivity() const { return lastActivity_; }

    // The panel was hidden: remember when.
    void saveLastActivity();
    // The panel is shown: clear the query and go back to Repositories when the
    // expiry has passed since the last activity. Leaves the last activity as it is.
    void resetStateIfExpired();

    // The search of the tab now on display (null for none); it takes the query at once.
    void showSearch(SearchViewModelBase* search);
    SearchViewModelBase* search() const { return search_; }

    // Last activity plus the expiry; nothing when that date cannot be represented.
    static std::optional<Date> expiryDate(Date lastActivity, qint64 seconds);
    // A date as the log shows it, e.g. "2027-01-15 08:00:00 +0000".
    static QString describe(Date date);

signals:
    void queryChanged();

private:
    void perform(SearchBarCommand command);

    std::shared_ptr<UserSettings> userSettings_;
    Clock clock_;
    Logger logger_;
    Date lastActivity_;
    QString query_;
    SearchTabViewModel tabModel_;
    QPointer<SearchViewModelBase> search_;
    NotificationCenter::Observation didAppear_;
    NotificationCenter::Observation didDisappear_;
    SearchFieldModel* field_; // child; made last, so it hears of an appearance after the reset
};

} // namespace mirevale
