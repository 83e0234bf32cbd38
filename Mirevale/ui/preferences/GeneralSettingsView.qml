import QtQuick
import QtQuick.Controls.Fusion
import Mirevale

// The General tab: the global shortcut that shows the search panel, and
// whether the desktop starts the application at login. The tab keeps no
// state: the shortcut lives in its facility, the login state in the desktop,
// which is asked again each time the tab shows.
Item {
    id: view

    readonly property GeneralSettingsModel settings:
        ViewServices.preferences.makeGeneralSettingsModel(view)
    readonly property ShortcutRecorderModel recorder:
        ViewServices.preferences.makeShortcutRecorderModel(view)

    onVisibleChanged: if (visible) settings.refresh()
    Component.onCompleted: settings.refresh()
    // Also when the window shows again with this tab selected.
    Connections {
        target: view.Window.window
        function onVisibleChanged() {
            if (view.Window.window.visible && view.visible)
                view.settings.refresh()
        }
    }

    AlignedControlColumn {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8

        AlignedControlRow {
            label: Label {
                id: hotkeyLabel
                text: qsTr("Hotkey:")
                // The recorder carries it.
                Accessible.ignored: true
            }
            control: ShortcutRecorder {
                model: view.recorder
                label: hotkeyLabel.text
            }
        }

        // Why the shortcut does not work, when it does not. It takes no width
        // of its own, so that the form stays where it is when it shows.
        AlignedControlRow {
            visible: view.recorder.problemText !== ""
            control: Item {
                implicitHeight: problem.implicitHeight
                ShortcutProblemText {
                    id: problem
                    width: 320
                    model: view.recorder
                }
            }
        }

        AlignedControlRow {
            // The caption lines up with the controls, under the recorder.
            control: CaptionText {
                text: "Global shortcut key to open search panel."
            }
        }

        AlignedControlRow {
            control: CheckBox {
                objectName: "launchAtLogin"
                text: qsTr("Launch at login")
                // The box itself starts on the column, like the controls above it.
                leftPadding: 0
                checked: view.settings.launchAtLogin
                // The model answers with the desktop's state, which the box then shows.
                onToggled: view.settings.launchAtLogin = checked
            }
        }
    }
}
