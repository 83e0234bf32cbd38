#pragma once

#include "core/logging/Logger.hpp"
#include "viewmodels/search/SearchTab.hpp"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace mirevale {

// Which of the panel's tabs is selected, and moving between them.
class SearchTabViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        mirevale::searchtab::SearchTab selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex NOTIFY selectedTabChanged)
    // The tabs in the bar's order, as SearchTab values.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)

public:
    explicit SearchTabViewModel(Logger logger, QObject* parent = nullptr);

    SearchTab selectedTab() const { return selectedTab_; }
    QVariantList tabs() const;

    // Selects the tab; nothing happens, and nothing is logged, when it is already selected.
    Q_INVOKABLE void switchTo(mirevale::searchtab::SearchTab tab);
    // The selected tab's position in the bar.
    int selectedTabIndex() const;
    // One tab right or left, wrapping around at either end.
    void selectNextTab();
    void selectPreviousTab();

    Q_INVOKABLE static QString title(mirevale::searchtab::SearchTab tab) { return rawValue(tab); }

signals:
    void selectedTabChanged();

private:
    Logger logger_;
    SearchTab selectedTab_ = SearchTab::repositories;
};

} // namespace mirevale
