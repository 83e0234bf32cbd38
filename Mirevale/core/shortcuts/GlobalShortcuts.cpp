#include "core/shortcuts/GlobalShortcuts.hpp"

#include "core/shortcuts/KeyboardShortcutCodec.hpp"

#include <algorithm>

namespace mirevale {

GlobalShortcuts::GlobalShortcuts(std::shared_ptr<UserDefaults> userDefaults,
                                 std::unique_ptr<HotKeyService> hotKeys, Logger logger,
                                 QObject* parent)
    : QObject(parent)
    , userDefaults_(std::move(userDefaults))
    , hotKeys_(std::move(hotKeys))
    , logger_(std::move(logger)) {}

GlobalShortcuts::~GlobalShortcuts() {
    if (!hotKeys_)
        return;
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.registered)
            hotKeys_->unregisterHotKey(entry.id);
    }
    hotKeys_.reset(); // before the entries its callbacks point into
}

std::optional<KeyboardShortcut> GlobalShortcuts::shortcut(const QString& name) const {
    return read(name);
}

bool GlobalShortcuts::setShortcut(const QString& name, const KeyboardShortcut& shortcut) {
    if (!shortcut.isUsable()) {
        logger_.error(
            "refused global shortcut %{public}s: key code %{public}d, modifiers %{public}d", name,
            shortcut.carbonKeyCode, shortcut.carbonModifiers);
        return false;
    }
    userDefaults_->set(storageKey(name), KeyboardShortcutCodec::encode(shortcut));
    logger_.info("global shortcut %{public}s set to %{public}s", name, shortcut.text());
    changed(name);
    return true;
}

void GlobalShortcuts::clear(const QString& name) {
    userDefaults_->set(storageKey(name), KeyboardShortcutCodec::cleared());
    logger_.info("global shortcut %{public}s cleared", name);
    changed(name);
}

void GlobalShortcuts::reset(const QStringList& names) {
    for (const QString& name : names) {
        userDefaults_->removeObject(storageKey(name));
        logger_.info("global shortcut %{public}s reset", name);
        changed(name);
    }
}

void GlobalShortcuts::onKeyUp(const QString& name, const QObject* context,
                              std::function<void()> action) {
    entry(name).actions.push_back(Action{context, context != nullptr, std::move(action)});
    if (context) {
        // Queued: the weak pointer reads null only once the object is gone.
        connect(
            context, &QObject::destroyed, this, [this, name] { refresh(name); },
            Qt::QueuedConnection);
    }
    refresh(name);
}

void GlobalShortcuts::beginRecording() {
    if (recorders_++ == 0)
        refreshAll();
}

void GlobalShortcuts::endRecording() {
    if (recorders_ == 0)
        return;
    if (--recorders_ == 0)
        refreshAll();
}

std::optional<KeyboardShortcut> GlobalShortcuts::read(const QString& name) const {
    const auto decoded = KeyboardShortcutCodec::decode(userDefaults_->object(storageKey(name)));
    if (decoded) {
        loggedProblems_.remove(name);
        return *decoded;
    }
    if (loggedProblems_.value(name) != decoded.error()) {
        loggedProblems_.insert(name, decoded.error());
        logger_.error("unusable global shortcut %{public}s: %{public}s", name, decoded.error());
    }
    return std::nullopt;
}

GlobalShortcuts::Entry& GlobalShortcuts::entry(const QString& name) {
    auto found = entries_.find(name);
    if (found == entries_.end())
        found = entries_.insert(name, Entry{nextId_++, {}, std::nullopt});
    return *found;
}

void GlobalShortcuts::refresh(const QString& name) {
    Entry& current = entry(name);
    std::erase_if(current.actions,
                  [](const Action& action) { return action.hasContext && !action.context; });

    std::optional<KeyboardShortcut> wanted;
    if (hotKeys_ && recorders_ == 0 && !current.actions.empty())
        wanted = read(name);
    if (wanted == current.registered)
        return;
    if (current.registered) {
        hotKeys_->unregisterHotKey(current.id);
        current.registered.reset();
        logger_.debug("global shortcut %{public}s unregistered", name);
    }
    if (!wanted)
        return;
    if (const auto error =
            hotKeys_->registerHotKey(current.id, *wanted, [this, name] { fire(name); })) {
        // The stored value stays; the next change or recording tries again.
        logger_.error("global shortcut %{public}s (%{public}s) not registered: %{public}s", name,
                      wanted->text(), *error);
        return;
    }
    current.registered = wanted;
    logger_.debug("global shortcut %{public}s registered as %{public}s", name, wanted->text());
}

void GlobalShortcuts::refreshAll() {
    const QStringList names = entries_.keys();
    for (const QString& name : names)
        refresh(name);
}

void GlobalShortcuts::fire(const QString& name) {
    const auto found = entries_.constFind(name);
    if (found == entries_.cend())
        return;
    // Copied first: an action may attach, set or reset shortcuts.
    std::vector<std::function<void()>> runs;
    for (const Action& action : found->actions) {
        if (!action.hasContext || action.context)
            runs.push_back(action.run);
    }
    for (const auto& run : runs)
        run();
}

void GlobalShortcuts::changed(const QString& name) {
    refresh(name);
    emit shortcutChanged(name);
}

} // namespace mirevale
