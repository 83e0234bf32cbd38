#pragma once

#include "core/logging/Log.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"
#include "core/shortcuts/ShortcutName.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeHotKeys.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "viewmodels/onboarding/OnboardingViewModel.hpp"
#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include <QDesktopServices>
#include <QQuickWindow>

namespace mirevale::testing {

// What the onboarding views and the shortcut recorder work on, over fakes, as
// the context property "onboardingFixture": the stored settings, the models,
// a window for the views to hide, and the addresses that went to Qt's desktop
// services instead of the program's URL opener (none should).
class OnboardingViewsFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(mirevale::ShortcutRecorderModel* recorder READ recorder CONSTANT)
    Q_PROPERTY(mirevale::OnboardingViewModel* onboarding READ onboarding CONSTANT)
    Q_PROPERTY(mirevale::ui::HideWindowAction* hideWindow READ hideWindow CONSTANT)
    Q_PROPERTY(QQuickWindow* window READ window CONSTANT)

public:
    OnboardingViewsFixture() {
        // Caught here, should a link go around the program's opener.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        // Shown, it must not take the focus from the test's window; the
        // offscreen platform activates every shown window but a tool tip.
        window_.setFlags(Qt::ToolTip);
        // As the application does: the shortcut is asked of the desktop once stored.
        shortcuts_.onKeyUp(ShortcutName::showSearchPanel, nullptr, [] {});
    }
    ~OnboardingViewsFixture() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    ShortcutRecorderModel* recorder() { return &recorder_; }
    OnboardingViewModel* onboarding() { return &onboarding_; }
    ui::HideWindowAction* hideWindow() { return &hideWindow_; }
    QQuickWindow* window() { return &window_; }

    // Nothing stored, onboarding at its start, the window shown.
    Q_INVOKABLE void reset() {
        recorder_.cancelRecording();
        hotKeys_->letGo(ctrlShiftSpace());
        defaults_->removeObject(shortcutKey());
        defaults_->removeObject(UserSettings::hasAgreedWithEULAKey);
        onboarding_.setState(OnboardingViewModel::State::eulaAgreement);
        opened_.clear();
        window_.show();
    }
    // Stores Ctrl+Shift+Space as the panel's shortcut, as another recorder would.
    Q_INVOKABLE void storeShortcut() {
        shortcuts_.setShortcut(ShortcutName::showSearchPanel, ctrlShiftSpace());
    }
    // Another program holds Ctrl+Shift+Space, until the next reset.
    Q_INVOKABLE void holdShortcutElsewhere() { hotKeys_->holdElsewhere(ctrlShiftSpace()); }
    // The stored value as written: JSON text, false, or nothing.
    Q_INVOKABLE QVariant storedShortcut() const { return defaults_->object(shortcutKey()); }
    Q_INVOKABLE QVariant storedAgreement() const {
        return defaults_->object(UserSettings::hasAgreedWithEULAKey);
    }
    Q_INVOKABLE QStringList opened() const { return opened_; }

public slots:
    void openUrl(const QUrl& url) { opened_.append(url.toString()); }

private:
    static KeyboardShortcut ctrlShiftSpace() {
        return {49, ShortcutModifiers::control | ShortcutModifiers::shift};
    }
    static QString shortcutKey() {
        return GlobalShortcuts::storageKey(ShortcutName::showSearchPanel);
    }

    std::shared_ptr<testing::InMemoryUserDefaults> defaults_ =
        std::make_shared<testing::InMemoryUserDefaults>();
    std::shared_ptr<testing::FakeHotKeys> hotKeys_ = testing::FakeHotKeys::make();
    GlobalShortcuts shortcuts_{defaults_, hotKeys_->service(),
                               Log::general(std::make_shared<testing::CapturingLogSink>())};
    ShortcutRecorderModel recorder_{&shortcuts_, ShortcutName::showSearchPanel};
    OnboardingViewModel onboarding_{std::make_shared<UserSettings>(defaults_), &shortcuts_};
    QQuickWindow window_;
    ui::HideWindowAction hideWindow_{&window_};
    QStringList opened_;
};

} // namespace mirevale::testing
