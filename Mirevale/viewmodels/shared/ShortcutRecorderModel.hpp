#pragma once

#include "core/shortcuts/GlobalShortcuts.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

namespace mirevale {

// The state behind a shortcut recorder control for one named global shortcut:
// the stored shortcut as text, why it does not work when it does not, and a
// recording mode in which the next key press with Ctrl, Alt or Super (or a
// function key, alone or with any modifier) becomes the shortcut. A
// combination that types, a key alone or with Shift alone, is refused with
// the reason, and recording goes on. Escape cancels. Every recorder of the
// same name shows the same value, since they all follow the facility's
// signals. While recording, the facility's hot keys are given back so the
// combination reaches the control.
//
// The control forwards its key presses to handleKeyPress() while recording
// and calls cancelRecording() when it loses the focus.
class ShortcutRecorderModel final : public QObject {
    Q_OBJECT
    // "Ctrl+Shift+Space", or the desktop's own words for the keys when it
    // gave them; empty when no shortcut is stored.
    Q_PROPERTY(QString shortcutText READ shortcutText NOTIFY shortcutChanged)
    Q_PROPERTY(bool hasShortcut READ hasShortcut NOTIFY shortcutChanged)
    Q_PROPERTY(bool recording READ isRecording NOTIFY recordingChanged)
    // One sentence on why the shortcut does not work, or why the last
    // combination pressed while recording was refused; empty when all is well.
    Q_PROPERTY(QString problemText READ problemText NOTIFY problemChanged)

public:
    ShortcutRecorderModel(GlobalShortcuts* shortcuts, QString name, QObject* parent = nullptr);
    ~ShortcutRecorderModel() override;

    const QString& name() const { return name_; }
    QString shortcutText() const;
    bool hasShortcut() const;
    bool isRecording() const { return recording_; }
    QString problemText() const;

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
    void problemChanged();

private:
    void setRecording(bool recording);
    void setRecordingProblem(QString problem);
    // Tells the views what changed of what they show.
    void update();
    static QString typingProblem(const QString& combination);

    QPointer<GlobalShortcuts> shortcuts_;
    QString name_;
    bool recording_ = false;
    QString recordingProblem_;
    // What the views were last told.
    QString shownText_;
    bool shownHasShortcut_ = false;
    QString shownProblem_;
};

} // namespace mirevale
