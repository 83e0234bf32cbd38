#include "testing/FakeHotKeys.hpp"

namespace mirevale::testing {

class FakeHotKeyService final : public HotKeyService {
public:
    explicit FakeHotKeyService(std::shared_ptr<FakeHotKeys> keys)
        : keys_(std::move(keys)) {}
    ~FakeHotKeyService() override { keys_->grabs_.clear(); }

    std::optional<QString> registerHotKey(Id id, const KeyboardShortcut& shortcut,
                                          std::function<void()> onKeyUp) override {
        if (keys_->heldElsewhere_.contains(shortcut))
            return QStringLiteral("the combination is held by another program");
        keys_->grabs_[id] = FakeHotKeys::Grab{shortcut, std::move(onKeyUp)};
        return std::nullopt;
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
