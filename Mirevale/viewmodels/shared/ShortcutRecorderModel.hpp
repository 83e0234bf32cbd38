#pragma once

#include "core/shortcuts/GlobalShortcuts.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

namespace mirevale {

// The state behind a shortcut recorder control for one named global shortcut:
// the stored shortcut as text, and a recording mode in which the next key
// press with at least one modifier becomes the shortcut. Escape cancels.
// Every recorder of the same name shows the same value, since they all follow
// the facility's change signal. While recording, the facility's hot keys are
// given back so the combination reaches the control.
//
// The control forwards its key presses to handleKeyPress() while recording
// and calls cancelRecording() when it loses the focus.
class ShortcutRecorderModel final : public QObject {
    Q_OBJECT
    // "Ctrl+Shift+Space"; empty when no shortcut is stored.
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY shortcutChanged)
    Q_PROPERTY(bool hasShortcut READ hasShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)

public:
    ShortcutRecorderModel(GlobalShortcuts* shortcuts, QString name, QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    const QString& name() const { return name_; }
    QString shortcutText() const;
    bool hasShortcut() const;
    bool isRecording() const { return recording_; }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void cancelRecording();
    // One key press: Qt's key, the event's native scan code (0 when it has
    // none) and Qt's keyboard modifiers. The key's position comes from the
    // scan code, or from Qt's key when there is none. True when the press
    // was taken (always while recording), false when not recording.
    Q_INVOKABLE bool handleKeyPress(int key, quint32 nativeScanCode, int modifiers);
    // Stores "no shortcut" and ends any recording.
    Q_INVOKABLE void clear();

signals:
    void shortcutChanged();
    void recordingChanged();

private:
    void setRecording(bool recording);

    QPointer<GlobalShortcuts> shortcuts_;
    QString name_;
    bool recording_ = false;
};

} // namespace mirevale
