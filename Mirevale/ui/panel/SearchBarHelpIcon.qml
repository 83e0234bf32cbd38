import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The question mark at the right end of the search bar. A click opens a
// popover listing the panel's keyboard commands; the icon only opens it, a
// press outside closes it.
AbstractButton {
    id: icon

    readonly property alias popover: popover

    implicitWidth: Theme.accessorySize
    implicitHeight: Theme.accessorySize
    // The search field keeps the keyboard focus.
    focusPolicy: Qt.NoFocus
    Accessible.name: qsTr("Show help popover")

    onClicked: popover.open()

    contentItem: SymbolImage {
        name: "questionmark.circle"
        color: Theme.secondaryText
    }

    Popover {
        id: popover
        anchorItem: icon
        title: qsTr("Keyboard shortcuts")
        leftPadding: 11
        rightPadding: 11
        topPadding: 5
        bottomPadding: 5

        contentItem: ColumnLayout {
            spacing: 4

            ShortcutKeyRow {
                label: "Navigate results"
                keySpacing: 1
                ShortcutKeyCap { imageName: "arrow.up" }
                ShortcutKeyCap { imageName: "arrow.down" }
            }
            ShortcutKeyRow {
                label: "Navigate tabs"
                ShortcutKeyCap { imageName: "arrow.right.to.line" }
            }
            ShortcutKeyRow {
                label: "Open in browser"
                ShortcutKeyCap { imageName: "return" }
            }
            ShortcutKeyRow {
                label: "Copy URL"
                CommandKeys { letter: "C" }
            }
            ShortcutKeyRow {
                label: "Pin result to the top"
                CommandKeys { letter: "P" }
            }
            ShortcutKeyRow {
                label: "Refresh results"
                CommandKeys { letter: "R" }
            }
            ShortcutKeyRow {
                label: "Hide panel"
                ShortcutKeyCap { text: "ESC" }
            }
        }
    }

    // The Command rows' keys: the Command cap, a plus, the letter's cap.
    component CommandKeys: Row {
        required property string letter
        readonly property string spokenText: "Ctrl+" + letter
        spacing: 0

        ShortcutKeyCap {
            imageName: "command"
        }
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus"
            width: 9
            height: 9
            color: Theme.systemPalette.windowText
        }
        ShortcutKeyCap {
            text: parent.letter
        }
    }
}
