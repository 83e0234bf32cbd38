#include "viewmodels/panel/SearchPanelViewModel.hpp"

#include "core/events/NotificationReceivers.hpp"

#include <QDateTime>
#include <limits>

namespace mirevale {

SearchPanelViewModel::SearchPanelViewModel(std::shared_ptr<UserSettings> userSettings,
                                           std::shared_ptr<NotificationCenter> notificationCenter,
                                           std::shared_ptr<TaskQueue> mainQueue, Clock clock,
                                           Logger logger, QObject* parent)
    : QObject(parent)
    , userSettings_(std::move(userSettings))
    , clock_(std::move(clock))
    , logger_(std::move(logger))
    , lastActivity_(clock_())
    , tabModel_(logger_) {
    didDisappear_ = onSearchPanelDidDisappear(*notificationCenter, [this] { saveLastActivity(); });
    didAppear_ = onSearchPanelDidAppear(*notificationCenter, [this] { resetStateIfExpired(); });
    field_ = new SearchFieldModel(query_, std::move(mainQueue), std::move(notificationCenter),
                                  logger_, this);
    connect(field_, &SearchFieldModel::queryEdited, this, &SearchPanelViewModel::setQuery);
    connect(field_, &SearchFieldModel::commandInvoked, this, &SearchPanelViewModel::perform);
    connect(field_, &SearchFieldModel::pinInvoked, this, [this] {
        if (search_)
            search_->pinShortcut();
    });
    connect(field_, &SearchFieldModel::refreshInvoked, this, [this] {
        if (search_)
            search_->refresh();
    });
    connect(field_, &SearchFieldModel::copyInvoked, this, [this] {
        if (search_)
            search_->copyShortcut();
    });
}

void SearchPanelViewModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    field_->setQuery(query_);
    emit queryChanged();
    if (search_)
        search_->setQuery(query_);
}

void SearchPanelViewModel::showSearch(SearchViewModelBase* search) {
    search_ = search;
    if (search_)
        search_->setQuery(query_);
}

void SearchPanelViewModel::perform(SearchBarCommand command) {
    switch (command) {
    case SearchBarCommand::insertTab:
        tabModel_.selectNextTab();
        return;
    case SearchBarCommand::insertBacktab:
        tabModel_.selectPreviousTab();
        return;
    default:
        if (search_)
            search_->perform(command);
    }
}

void SearchPanelViewModel::saveLastActivity() {
    lastActivity_ = clock_();
    logger_.debug("save last activity: %{public}s", describe(lastActivity_));
}

void SearchPanelViewModel::resetStateIfExpired() {
    const Date now = clock_();
    const qint64 seconds = userSettings_->searchPanelStateExpirationInSeconds();
    const std::optional<Date> expiry = expiryDate(lastActivity_, seconds);
    if (!expiry || now < *expiry)
        return;
    logger_.debug("reset state (now: %{public}s, expired at: %{public}s)", describe(now),
                  describe(*expiry));
    setQuery(QString());
    tabModel_.switchTo(SearchTab::repositories);
}

std::optional<SearchPanelViewModel::Date> SearchPanelViewModel::expiryDate(Date lastActivity,
                                                                           qint64 seconds) {
    using Ticks = Date::duration::rep;
    constexpr Ticks ticksPerSecond = Date::duration(std::chrono::seconds(1)).count();
    if (seconds > std::numeric_limits<Ticks>::max() / ticksPerSecond ||
        seconds < std::numeric_limits<Ticks>::min() / ticksPerSecond)
        return std::nullopt;
    Ticks ticks = 0;
    if (__builtin_add_overflow(lastActivity.time_since_epoch().count(), seconds * ticksPerSecond,
                               &ticks))
        return std::nullopt;
    return Date(Date::duration(ticks));
}

QString SearchPanelViewModel::describe(Date date) {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
}

} // namespace mirevale
