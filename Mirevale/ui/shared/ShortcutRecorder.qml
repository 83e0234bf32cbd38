import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The recorder of one global shortcut: shows the stored shortcut; a click (or
// Space) waits for the next key press with a modifier and stores it, Escape
// or leaving the control gives up, and the clear button removes the shortcut.
// Given the focus, the record button takes it.
FocusScope {
    id: root

    required property ShortcutRecorderModel model
    // The visible label of the row the recorder stands in, as "Hotkey:", which
    // the recorder says to a screen reader before the shortcut.
    property string label

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 4

        Button {
            id: recordButton
            objectName: "recordButton"
            focus: true

            Layout.preferredWidth: Math.max(implicitWidth, 160)
            focusPolicy: Qt.StrongFocus
            highlighted: root.model.recording
            text: root.model.recording ? qsTr("Press shortcut")
                                       : root.model.hasShortcut ? root.model.shortcutText
                                                                : qsTr("Record shortcut")

            Accessible.name: qsTr("Record shortcut")
            Accessible.description: [root.label, root.model.hasShortcut ? root.model.shortcutText : ""]
                                    .filter(part => part.length > 0).join(" ")

            // Recording lasts only while the control holds the keyboard focus:
            // without it no key would reach the control, and the hot keys stay
            // given back while recording.
            onClicked: {
                forceActiveFocus()
                if (activeFocus)
                    root.model.startRecording()
            }
            onActiveFocusChanged: if (!activeFocus) root.model.cancelRecording()

            // While recording every key is the shortcut's, also those that would
            // be a shortcut of the window or move the focus.
            Keys.onShortcutOverride: event => event.accepted = root.model.recording
            Keys.onPressed: event => {
                if (root.model.recording)
                    event.accepted = root.model.handleKeyPress(event.key, event.nativeScanCode,
                                                               event.modifiers)
            }
        }

        Button {
            id: clearButton
            objectName: "clearButton"

            visible: root.model.hasShortcut && !root.model.recording
            Layout.preferredWidth: implicitHeight
            text: "\u2715"

            Accessible.name: qsTr("Clear shortcut")

            onClicked: root.model.clear()
        }
    }
}
