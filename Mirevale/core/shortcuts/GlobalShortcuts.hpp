#pragma once

#include "core/logging/Logger.hpp"
#include "core/settings/UserDefaults.hpp"
#include "core/shortcuts/HotKeyService.hpp"
#include "core/shortcuts/KeyboardShortcut.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mirevale {

// Named global shortcuts: each is kept in the user defaults under
// "KeyboardShortcuts_" and its name, and while one is stored and an action is
// attached, its combination is a hot key of the whole desktop whose key-up
// runs the actions. Without a hot-key service (no X11 session) shortcuts are
// still recorded and stored, and nothing fires. A stored value that cannot be
// used counts as no shortcut; it is logged and left as it is until the user
// records a new one. Main thread only.
class GlobalShortcuts final : public QObject {
    Q_OBJECT

public:
    static inline const QString storageKeyPrefix = QStringLiteral("KeyboardShortcuts_");
    static QString storageKey(const QString& name) { return storageKeyPrefix + name; }

    // `hotKeys` may be null: then nothing is registered.
    GlobalShortcuts(std::shared_ptr<UserDefaults> userDefaults,
                    std::unique_ptr<HotKeyService> hotKeys, Logger logger,
                    QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    // Whether hot keys can fire in this session.
    bool hasHotKeys() const { return hotKeys_ != nullptr; }

    // The stored shortcut; nothing when none is stored or the value is unusable.
    std::optional<KeyboardShortcut> shortcut(const QString& name) const;
    bool isStored(const QString& name) const { return shortcut(name).has_value(); }

    // Stores the shortcut and moves the hot key to it. A shortcut that is not
    // usable is refused (false) and nothing changes.
    bool setShortcut(const QString& name, const KeyboardShortcut& shortcut);
    // Stores false: the user has no shortcut for the name.
    void clear(const QString& name);
    // Removes the stored values; none of the names has a default.
    void reset(const QStringList& names);

    // Runs `action` on the main thread each time the named shortcut's key is
    // released. The action is held for as long as `context` lives (for the
    // facility's lifetime when it is null).
    void onKeyUp(const QString& name, const QObject* context, std::function<void()> action);

    // While any recorder records, every hot key is given back, so that a
    // pressed combination reaches the recorder instead of firing. Calls pair.
    void beginRecording();
    void endRecording();
    bool isRecording() const { return recorders_ > 0; }

signals:
    // The stored shortcut of `name` was set, cleared or reset.
    void shortcutChanged(const QString& name);

private:
    struct Action {
        QPointer<const QObject> context;
        bool hasContext;
        std::function<void()> run;
    };
    struct Entry {
        HotKeyService::Id id;
        std::vector<Action> actions;
        std::optional<KeyboardShortcut> registered;
    };

    std::optional<KeyboardShortcut> read(const QString& name) const;
    Entry& entry(const QString& name);
    void refresh(const QString& name);
    void refreshAll();
    void fire(const QString& name);
    void changed(const QString& name);

    std::shared_ptr<UserDefaults> userDefaults_;
    std::unique_ptr<HotKeyService> hotKeys_;
    Logger logger_;
    QHash<QString, Entry> entries_;
    // The last unusable value logged per name, so a value is logged once.
    mutable QHash<QString, QString> loggedProblems_;
    HotKeyService::Id nextId_ = 1;
    int recorders_ = 0;
};

} // namespace mirevale
