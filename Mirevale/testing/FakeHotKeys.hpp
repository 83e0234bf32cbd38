#pragma once

#include "core/shortcuts/HotKeyService.hpp"

#include <QList>
#include <map>
#include <memory>

namespace mirevale::testing {

// The desktop's hot keys, in memory: what is registered, combinations that
// another program holds, answers that come late (as the desktop portal's do),
// and key releases the test plays. The service handed to the code under test
// works on this shared state.
class FakeHotKeys : public std::enable_shared_from_this<FakeHotKeys> {
public:
    static std::shared_ptr<FakeHotKeys> make() { return std::make_shared<FakeHotKeys>(); }

    std::unique_ptr<HotKeyService> service();

    QList<KeyboardShortcut> registered() const;
    // Every registration asked for, in order.
    const QList<HotKeyService::Request>& requests() const { return requests_; }
    // Registering this combination fails from now on.
    void holdElsewhere(const KeyboardShortcut& shortcut) { heldElsewhere_.append(shortcut); }
    // The other program lets go of it.
    void letGo(const KeyboardShortcut& shortcut) { heldElsewhere_.removeAll(shortcut); }
    // From now on a registration is pending until the test answers it.
    void answerLater() { answerLater_ = true; }
    // The desktop's later answer for the registered combination; false when
    // it is not registered.
    bool answer(const KeyboardShortcut& shortcut, const HotKeyState& state);
    // The desktop turns out to have no global shortcuts.
    void becomeUnavailable(const QString& detail);
    // Runs the key-up action of the grab for this combination, as the desktop
    // would on its release; false when nothing is registered for it.
    bool release(const KeyboardShortcut& shortcut);

private:
    friend class FakeHotKeyService;
    struct Grab {
        KeyboardShortcut shortcut;
        std::function<void()> onKeyUp;
    };
    std::map<HotKeyService::Id, Grab> grabs_;
    QList<KeyboardShortcut> heldElsewhere_;
    QList<HotKeyService::Request> requests_;
    HotKeyService::Listener listener_;
    bool answerLater_ = false;
};

} // namespace mirevale::testing
