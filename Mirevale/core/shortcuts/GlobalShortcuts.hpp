#pragma once

#include "core/logging/Logger.hpp"
#include "core/settings/UserDefaults.hpp"
#include "core/shortcuts/HotKeyService.hpp"
#include "core/shortcuts/KeyboardShortcut.hpp"
#include "core/shortcuts/ShortcutStatus.hpp"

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
// attached, its combination is asked of the desktop as a hot key whose
// key-up runs the actions. Without a hot-key service, or once it finds that
// the desktop has none, shortcuts are still recorded and stored, and nothing
// fires. A stored value that cannot be used, or that types (a key alone, or
// with Shift alone), counts as no shortcut; it is logged and left as it is
// until the user records a new one. What became of each shortcut on the
// desktop (working, held by another program, refused) is its status; a
// refusal is logged once and never changes the stored value, and the hot key
// is asked for again when the shortcut is next recorded or the program
// starts. Main thread only.
class GlobalShortcuts final : public QObject {
    Q_OBJECT

public:
    static inline const QString storageKeyPrefix = QStringLiteral("KeyboardShortcuts_");
    static QString storageKey(const QString& name) { return storageKeyPrefix + name; }

    // `hotKeys` may be null: this desktop has no global shortcuts.
    GlobalShortcuts(std::shared_ptr<UserDefaults> userDefaults,
                    std::unique_ptr<HotKeyService> hotKeys, Logger logger,
                    QObject* parent = nullptr);
    ~GlobalShortcuts() override;

    // Whether hot keys can fire in this session, as far as is known.
    bool hasHotKeys() const { return hotKeys_ != nullptr && available_; }

    // The stored shortcut; nothing when none is stored or the value is unusable.
    std::optional<KeyboardShortcut> shortcut(const QString& name) const;
    bool isStored(const QString& name) const { return shortcut(name).has_value(); }
    // Whether the stored shortcut works on the desktop, and if not, why not.
    ShortcutStatus status(const QString& name) const;

    // Stores the shortcut and moves the hot key to it. A shortcut that is not
    // usable, or that types, is refused (false) and nothing changes.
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
    // What the desktop made of the shortcut of `name` changed.
    void statusChanged(const QString& name);

private:
    struct Action {
        QPointer<const QObject> context;
        bool hasContext;
        std::function<void()> run;
    };
    struct Entry {
        HotKeyService::Id id;
        std::vector<Action> actions;
        // The combination last asked of the desktop, and its answer.
        std::optional<KeyboardShortcut> asked;
        HotKeyState answer;
        // Whether the service holds the id: asked and not failed.
        bool held = false;
        // The last failure logged, so that one is logged once.
        QString loggedFailure;
    };

    std::optional<KeyboardShortcut> read(const QString& name) const;
    void logProblemOnce(const QString& name, const QString& problem) const;
    Entry& entry(const QString& name);
    void refresh(const QString& name);
    void refreshAll();
    void answered(const QString& name, Entry& entry, const HotKeyState& answer);
    void drop(Entry& entry);
    void becameUnavailable(const QString& detail);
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
    bool available_ = true;
};

} // namespace mirevale
