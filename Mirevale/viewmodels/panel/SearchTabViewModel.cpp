#include "viewmodels/panel/SearchTabViewModel.hpp"

namespace mirevale {

SearchTabViewModel::SearchTabViewModel(Logger logger, QObject* parent)
    : QObject(parent)
    , logger_(std::move(logger)) {}

QVariantList SearchTabViewModel::tabs() const {
    QVariantList tabs;
    for (const SearchTab tab : allSearchTabs)
        tabs.append(QVariant::fromValue(tab));
    return tabs;
}

void SearchTabViewModel::switchTo(SearchTab tab) {
    if (rawValue(tab) == rawValue(selectedTab_))
        return;
    selectedTab_ = tab;
    emit selectedTabChanged();
    logger_.debug("switch to tab: %{public}s", rawValue(tab));
}

int SearchTabViewModel::selectedTabIndex() const {
    for (std::size_t index = 0; index < allSearchTabs.size(); ++index) {
        if (rawValue(allSearchTabs[index]) == rawValue(selectedTab_))
            return int(index);
    }
    return 0;
}

void SearchTabViewModel::selectNextTab() {
    int index = selectedTabIndex() + 1;
    if (index >= int(allSearchTabs.size()))
        index = 0;
    switchTo(allSearchTabs[std::size_t(index)]);
}

void SearchTabViewModel::selectPreviousTab() {
    int index = selectedTabIndex() - 1;
    if (index < 0)
        index = int(allSearchTabs.size()) - 1;
    switchTo(allSearchTabs[std::size_t(index)]);
}

} // namespace mirevale
