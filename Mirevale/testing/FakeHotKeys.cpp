#include "testing/FakeHotKeys.hpp"

namespace mirevale::testing {

class FakeHotKeyService final : public HotKeyService {
public:
    explicit FakeHotKeyService(std::shared_ptr<FakeHotKeys> keys)
        : keys_(std::move(keys)) {}
    ~FakeHotKeyService() override {
        keys_->grabs_.clear();
        keys_->listener_ = {};
    }

    void setListener(Listener listener) override { keys_->listener_ = std::move(listener); }

    HotKeyState registerHotKey(const Request& request, std::function<void()> onKeyUp) override {
        keys_->requests_.append(request);
        if (keys_->heldElsewhere_.contains(request.shortcut))
            return HotKeyState::failed(
                HotKeyState::Kind::takenElsewhere,
                QStringLiteral("the combination is held by another program"));
        keys_->grabs_[request.id] = FakeHotKeys::Grab{request.shortcut, std::move(onKeyUp)};
        return keys_->answerLater_ ? HotKeyState{} : HotKeyState::active();
    }
    void unregisterHotKey(Id id) override { keys_->grabs_.erase(id); }

private:
    std::shared_ptr<FakeHotKeys> keys_;
};

std::unique_ptr<HotKeyService> FakeHotKeys::service() {
    return std::make_unique<FakeHotKeyService>(shared_from_this());
}

QList<KeyboardShortcut> FakeHotKeys::registered() const {
    QList<KeyboardShortcut> shortcuts;
    for (const auto& [id, grab] : grabs_)
        shortcuts.append(grab.shortcut);
    return shortcuts;
}

bool FakeHotKeys::answer(const KeyboardShortcut& shortcut, const HotKeyState& state) {
    for (const auto& [id, grab] : grabs_) {
        if (grab.shortcut == shortcut) {
            const HotKeyService::Id answered = id; // the listener may unregister it
            if (listener_.stateChanged)
                listener_.stateChanged(answered, state);
            return true;
        }
    }
    return false;
}

void FakeHotKeys::becomeUnavailable(const QString& detail) {
    if (listener_.unavailable)
        listener_.unavailable(detail);
}

bool FakeHotKeys::release(const KeyboardShortcut& shortcut) {
    for (const auto& [id, grab] : grabs_) {
        if (grab.shortcut == shortcut) {
            const auto onKeyUp = grab.onKeyUp;
            onKeyUp();
            return true;
        }
    }
    return false;
}

} // namespace mirevale::testing
