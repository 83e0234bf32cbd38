#pragma once

#include "core/shortcuts/HotKeyService.hpp"

#include <QList>
#include <map>
#include <memory>

namespace mirevale::testing {

// The desktop's hot keys, in memory: what is registered, combinations that
// another program holds, and key releases the test plays. The service hands
// to the code under test works on this shared state.
class FakeHotKeys : public std::enable_shared_from_this<FakeHotKeys> {
public:
    static std::shared_ptr<FakeHotKeys> make() { return std::make_shared<FakeHotKeys>(); }

    std::unique_ptr<HotKeyService> service();

    QList<KeyboardShortcut> registered() const;
    // Registering this combination fails from now on.
    void holdElsewhere(const KeyboardShortcut& shortcut) { heldElsewhere_.append(shortcut); }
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
};

} // namespace mirevale::testing
