#pragma once

#include "core/events/SettingsView.hpp"

#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace mirevale::ui {

// The one preferences window: it shows the root view `PreferencesView` at
// that view's own size, takes its title from the view's `title` (verbatim),
// and is only hidden when closed, so the view and its selected tab survive.
class PreferencesWindow final : public QQuickWindow {
    Q_OBJECT

public:
    static inline const QString defaultTitle = QStringLiteral("Preferences");

    // `view` may be null when it could not be made (the error is logged).
    explicit PreferencesWindow(std::unique_ptr<QQuickItem> view);
    ~PreferencesWindow() override;

    QQuickItem* view() const { return view_.get(); }

    // Shows the window above the others and gives it the keyboard focus.
    void bringForward();
    // Selects the tab the view shows.
    void showTab(SettingsView::Tab tab);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void updateTitle();
    void updateSize();

private:
    std::unique_ptr<QQuickItem> view_;
    bool shownBefore_ = false;
};

} // namespace mirevale::ui
