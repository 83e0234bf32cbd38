#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

namespace mirevale {

ShortcutRecorderModel::ShortcutRecorderModel(GlobalShortcuts* shortcuts, QString name,
                                             QObject* parent)
    : QObject(parent)
    , shortcuts_(shortcuts)
    , name_(std::move(name)) {
    if (shortcuts) {
        connect(shortcuts, &GlobalShortcuts::shortcutChanged, this, [this](const QString& name) {
            if (name == name_)
                emit shortcutChanged();
        });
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
    return shortcut ? shortcut->text() : QString();
}

bool ShortcutRecorderModel::hasShortcut() const {
    return shortcuts_ && shortcuts_->isStored(name_);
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
    const int carbonModifiers =
        ShortcutModifiers::fromQt(Qt::KeyboardModifiers::fromInt(modifiers));
    // A combination without a modifier would take the key from every program.
    if (carbonModifiers == 0)
        return true;
    if (shortcuts_)
        shortcuts_->setShortcut(name_, KeyboardShortcut{position->carbonKeyCode, carbonModifiers});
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
    if (shortcuts_) {
        if (recording)
            shortcuts_->beginRecording();
        else
            shortcuts_->endRecording();
    }
    emit recordingChanged();
}

} // namespace mirevale
