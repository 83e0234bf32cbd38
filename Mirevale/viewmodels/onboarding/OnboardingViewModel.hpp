#pragma once

#include "core/settings/UserSettings.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"

#include <QObject>
#include <QPointer>
#include <memory>

namespace mirevale {

// The steps of the first-run onboarding: the licence agreement, then the
// global shortcut when none is stored yet, then the end, which hides the
// window. Main thread only.
class OnboardingViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(mirevale::OnboardingViewModel::State state READ state NOTIFY stateChanged)

public:
    enum class State { eulaAgreement, hotkey, finished };
    Q_ENUM(State)

    // `shortcuts` answers whether the panel's shortcut is stored; without it
    // none is.
    OnboardingViewModel(std::shared_ptr<UserSettings> userSettings, GlobalShortcuts* shortcuts,
                        QObject* parent = nullptr);

    State state() const { return state_; }
    void setState(State state);

    // From the agreement to the shortcut step when no shortcut is stored, else
    // to the end; from any other step to the end.
    Q_INVOKABLE void next();
    // "Accept & continue": records the agreement, then moves on.
    Q_INVOKABLE void acceptAgreement();

signals:
    void stateChanged();

private:
    std::shared_ptr<UserSettings> userSettings_;
    QPointer<GlobalShortcuts> shortcuts_;
    State state_ = State::eulaAgreement;
};

} // namespace mirevale
