#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

namespace mirevale {

ShortcutRecorderModel::ShortcutRecorderModel(GlobalShortcuts* shortcuts, QString name,
                                             QObject* parent)
    : QObject(parent)
    , shortcuts_(shortcuts)
    , name_(std::move(name)) {
    shownText_ = shortcutText();
    shownHasShortcut_ = hasShortcut();
    shownProblem_ = problemText();
    if (shortcuts) {
        const auto follow = [this](const QString& name) {
            if (name == name_)
                update();
        };
        connect(shortcuts, &GlobalShortcuts::shortcutChanged, this, follow);
        connect(shortcuts, &GlobalShortcuts::statusChanged, this, follow);
    }
}

ShortcutRecorderModel::~ShortcutRecorderModel() {
    if (recording_ && shortcuts_)
        shortcuts_->endRecording();
}

QString ShortcutRecorderModel::shortcutText() const {
    if (!shortcuts_)
        return {};
    const auto shortcut = shortcuts_->shortcut(name_);
    if (!shortcut)
        return {};
    const QString trigger = shortcuts_->status(name_).trigger;
    return trigger.isEmpty() ? shortcut->text() : trigger;
}

bool ShortcutRecorderModel::hasShortcut() const {
    return shortcuts_ && shortcuts_->isStored(name_);
}

QString ShortcutRecorderModel::typingProblem(const QString& combination) {
    return tr("%1 would take that key from every program: use Ctrl, Alt or Super with it")
        .arg(combination);
}

QString ShortcutRecorderModel::problemText() const {
    if (recording_)
        return recordingProblem_;
    if (!shortcuts_)
        return {};
    const ShortcutStatus status = shortcuts_->status(name_);
    switch (status.problem) {
    case ShortcutStatus::Problem::none:
        return {};
    case ShortcutStatus::Problem::typesText:
        return typingProblem(status.combination);
    case ShortcutStatus::Problem::takenElsewhere:
        return tr("%1 is used by another program").arg(status.combination);
    case ShortcutStatus::Problem::refused:
        return tr("The desktop did not allow %1 as a global shortcut").arg(status.combination);
    case ShortcutStatus::Problem::unavailable:
        return tr("This desktop has no global shortcuts: use Search in the tray menu");
    }
    return {};
}

void ShortcutRecorderModel::startRecording() {
    setRecording(true);
}

void ShortcutRecorderModel::cancelRecording() {
    setRecording(false);
}

bool ShortcutRecorderModel::handleKeyPress(int key, quint32 nativeScanCode, int modifiers) {
    if (!recording_)
        return false;
    const auto position = nativeScanCode != 0 ? ShortcutKeyTable::fromXkbKeyCode(nativeScanCode)
                                              : ShortcutKeyTable::fromQtKey(key);
    if (key == Qt::Key_Escape || (position && position->qtKey == Qt::Key_Escape)) {
        setRecording(false);
        return true;
    }
    // A modifier pressed on its own, or a key outside the table: keep waiting.
    if (!position)
        return true;
    const KeyboardShortcut pressed{
        position->carbonKeyCode,
        ShortcutModifiers::fromQt(Qt::KeyboardModifiers::fromInt(modifiers))};
    if (pressed.typesText()) {
        setRecordingProblem(typingProblem(pressed.text()));
        return true;
    }
    if (shortcuts_)
        shortcuts_->setShortcut(name_, pressed);
    setRecording(false);
    return true;
}

void ShortcutRecorderModel::clear() {
    if (shortcuts_)
        shortcuts_->clear(name_);
    setRecording(false);
}

void ShortcutRecorderModel::setRecording(bool recording) {
    if (recording == recording_)
        return;
    recording_ = recording;
    recordingProblem_.clear();
    if (shortcuts_) {
        if (recording)
            shortcuts_->beginRecording();
        else
            shortcuts_->endRecording();
    }
    emit recordingChanged();
    update();
}

void ShortcutRecorderModel::setRecordingProblem(QString problem) {
    recordingProblem_ = std::move(problem);
    update();
}

void ShortcutRecorderModel::update() {
    const QString text = shortcutText();
    const bool has = hasShortcut();
    if (text != shownText_ || has != shownHasShortcut_) {
        shownText_ = text;
        shownHasShortcut_ = has;
        emit shortcutChanged();
    }
    const QString problem = problemText();
    if (problem != shownProblem_) {
        shownProblem_ = problem;
        emit problemChanged();
    }
}

} // namespace mirevale
