#include "viewmodels/onboarding/OnboardingViewModel.hpp"

#include "core/shortcuts/ShortcutName.hpp"

namespace mirevale {

OnboardingViewModel::OnboardingViewModel(std::shared_ptr<UserSettings> userSettings,
                                         GlobalShortcuts* shortcuts, QObject* parent)
    : QObject(parent)
    , userSettings_(std::move(userSettings))
    , shortcuts_(shortcuts) {}

void OnboardingViewModel::setState(State state) {
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged();
}

void OnboardingViewModel::next() {
    if (state_ != State::eulaAgreement) {
        setState(State::finished);
        return;
    }
    const bool stored = shortcuts_ && shortcuts_->isStored(ShortcutName::showSearchPanel);
    setState(stored ? State::finished : State::hotkey);
}

void OnboardingViewModel::acceptAgreement() {
    userSettings_->setHasAgreedWithEULA(true);
    next();
}

} // namespace mirevale
