#include "core/shortcuts/GlobalShortcuts.hpp"

#include "core/shortcuts/KeyboardShortcutCodec.hpp"
#include "core/shortcuts/ShortcutName.hpp"

#include <algorithm>

namespace mirevale {

namespace {

ShortcutStatus::Problem problemOf(HotKeyState::Kind kind) {
    switch (kind) {
    case HotKeyState::Kind::takenElsewhere:
        return ShortcutStatus::Problem::takenElsewhere;
    case HotKeyState::Kind::refused:
        return ShortcutStatus::Problem::refused;
    case HotKeyState::Kind::unavailable:
        return ShortcutStatus::Problem::unavailable;
    case HotKeyState::Kind::pending:
    case HotKeyState::Kind::active:
        break;
    }
    return ShortcutStatus::Problem::none;
}

} // namespace

GlobalShortcuts::GlobalShortcuts(std::shared_ptr<UserDefaults> userDefaults,
                                 std::unique_ptr<HotKeyService> hotKeys, Logger logger,
                                 QObject* parent)
    : QObject(parent)
    , userDefaults_(std::move(userDefaults))
    , hotKeys_(std::move(hotKeys))
    , logger_(std::move(logger)) {
    if (!hotKeys_)
        return;
    hotKeys_->setListener(HotKeyService::Listener{
        .stateChanged =
            [this](HotKeyService::Id id, const HotKeyState& state) {
                for (auto found = entries_.begin(); found != entries_.end(); ++found) {
                    if (found->id == id && found->held) {
                        answered(found.key(), *found, state);
                        return;
                    }
                }
            },
        .unavailable = [this](const QString& detail) { becameUnavailable(detail); },
    });
}

GlobalShortcuts::~GlobalShortcuts() {
    if (!hotKeys_)
        return;
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.held)
            hotKeys_->unregisterHotKey(entry.id);
    }
    hotKeys_.reset(); // before the entries its callbacks point into
}

std::optional<KeyboardShortcut> GlobalShortcuts::shortcut(const QString& name) const {
    return read(name);
}

ShortcutStatus GlobalShortcuts::status(const QString& name) const {
    ShortcutStatus status;
    const auto decoded = KeyboardShortcutCodec::decode(userDefaults_->object(storageKey(name)));
    const std::optional<KeyboardShortcut> stored = decoded ? *decoded : std::nullopt;
    if (stored)
        status.combination = stored->text();
    if (!hasHotKeys()) {
        status.problem = ShortcutStatus::Problem::unavailable;
        return status;
    }
    if (!stored)
        return status;
    if (stored->typesText()) {
        status.problem = ShortcutStatus::Problem::typesText;
        return status;
    }
    const auto found = entries_.constFind(name);
    if (found == entries_.cend() || found->asked != stored)
        return status;
    status.problem = problemOf(found->answer.kind);
    if (found->answer.kind == HotKeyState::Kind::active)
        status.trigger = found->answer.trigger;
    return status;
}

bool GlobalShortcuts::setShortcut(const QString& name, const KeyboardShortcut& shortcut) {
    if (!shortcut.isUsable() || shortcut.typesText()) {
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
    if (!decoded) {
        logProblemOnce(name, decoded.error());
        return std::nullopt;
    }
    // Taken for the whole desktop, such a combination would take the key
    // from every program.
    if (*decoded && decoded.value()->typesText()) {
        logProblemOnce(name, QStringLiteral("%1 types text").arg(decoded.value()->text()));
        return std::nullopt;
    }
    loggedProblems_.remove(name);
    return *decoded;
}

void GlobalShortcuts::logProblemOnce(const QString& name, const QString& problem) const {
    if (loggedProblems_.value(name) == problem)
        return;
    loggedProblems_.insert(name, problem);
    logger_.error("unusable global shortcut %{public}s: %{public}s", name, problem);
}

GlobalShortcuts::Entry& GlobalShortcuts::entry(const QString& name) {
    auto found = entries_.find(name);
    if (found == entries_.end())
        found = entries_.insert(name, Entry{nextId_++, {}, std::nullopt, {}, false, {}});
    return *found;
}

void GlobalShortcuts::refresh(const QString& name) {
    Entry& current = entry(name);
    std::erase_if(current.actions,
                  [](const Action& action) { return action.hasContext && !action.context; });

    std::optional<KeyboardShortcut> wanted;
    if (hasHotKeys() && recorders_ == 0 && !current.actions.empty())
        wanted = read(name);
    if (current.held && wanted == current.asked)
        return;
    if (current.held) {
        drop(current);
        logger_.debug("global shortcut %{public}s unregistered", name);
    }
    if (!wanted)
        return;
    // Asked again even after a refusal: the other program may have let go,
    // or the user may answer the desktop differently this time.
    const HotKeyService::Request request{current.id, name, ShortcutName::description(name),
                                         *wanted};
    const HotKeyState answer = hotKeys_->registerHotKey(request, [this, name] { fire(name); });
    current.asked = wanted;
    current.held = !answer.isFailure();
    current.answer = {};
    answered(name, current, answer);
}

void GlobalShortcuts::refreshAll() {
    const QStringList names = entries_.keys();
    for (const QString& name : names)
        refresh(name);
}

void GlobalShortcuts::answered(const QString& name, Entry& entry, const HotKeyState& answer) {
    if (answer == entry.answer)
        return;
    entry.answer = answer;
    const QString text = entry.asked ? entry.asked->text() : QString();
    if (answer.isFailure()) {
        if (entry.held)
            drop(entry);
        // The stored value stays; the next recording or start asks again.
        const QString failure = text + u'\n' + answer.detail;
        if (entry.loggedFailure != failure) {
            entry.loggedFailure = failure;
            logger_.error("global shortcut %{public}s (%{public}s) not registered: %{public}s",
                          name, text, answer.detail);
        }
    } else if (answer.kind == HotKeyState::Kind::active) {
        entry.loggedFailure.clear();
        if (answer.trigger.isEmpty())
            logger_.debug("global shortcut %{public}s registered as %{public}s", name, text);
        else
            logger_.debug("global shortcut %{public}s registered as %{public}s, shown as "
                          "%{public}s by the desktop",
                          name, text, answer.trigger);
    }
    emit statusChanged(name);
}

void GlobalShortcuts::drop(Entry& entry) {
    hotKeys_->unregisterHotKey(entry.id);
    entry.held = false;
}

void GlobalShortcuts::becameUnavailable(const QString& detail) {
    if (!available_)
        return;
    available_ = false;
    logger_.notice("global shortcuts inactive: %{public}s", detail);
    for (Entry& entry : entries_) {
        if (entry.held)
            drop(entry);
    }
    const QStringList names = entries_.keys();
    for (const QString& name : names)
        emit statusChanged(name);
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
