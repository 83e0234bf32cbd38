#pragma once

#include <QObject>
#include <QString>
#include <array>

namespace mirevale::searchtab {
// Registered with the meta-object system, so QML can name the tabs.
Q_NAMESPACE

// The panel's tabs, in the order the tab bar shows them.
enum class SearchTab { repositories, mergeRequests };
Q_ENUM_NS(SearchTab)

} // namespace mirevale::searchtab

namespace mirevale {

using SearchTab = searchtab::SearchTab;

// The tab bar's order, which next and previous walk.
inline constexpr std::array<SearchTab, 2> allSearchTabs{SearchTab::repositories,
                                                        SearchTab::mergeRequests};

// The tab's title, also its name in the log; shown verbatim, never translated.
inline QString rawValue(SearchTab tab) {
    switch (tab) {
    case SearchTab::repositories:
        return QStringLiteral("Repositories");
    case SearchTab::mergeRequests:
        return QStringLiteral("Merge requests");
    }
    return {};
}

} // namespace mirevale
