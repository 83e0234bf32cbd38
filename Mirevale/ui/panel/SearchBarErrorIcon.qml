import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The red mark the search bar shows after a failed load. A click opens a
// popover listing what went wrong: one text per provider failure with
// dividers between them, or a single text. The icon only opens it.
AbstractButton {
    id: icon

    // The texts to list, in order (the tab's view model's errorMessages).
    required property var messages
    readonly property alias popover: popover
    readonly property int maximumPopoverWidth: 250
    readonly property color textColor: Theme.systemPalette.windowText

    implicitWidth: Theme.accessorySize
    implicitHeight: Theme.accessorySize
    // The search field keeps the keyboard focus.
    focusPolicy: Qt.NoFocus
    Accessible.name: qsTr("Show errors")

    onClicked: popover.open()

    contentItem: SymbolImage {
        name: "exclamationmark.circle"
        color: "#e0312b"
    }

    Popover {
        id: popover
        anchorItem: icon
        title: qsTr("Errors")

        readonly property int minimumHeight: 70
        // What the panel leaves below the icon; more than that scrolls.
        readonly property real roomBelow: icon.Window.height
            - icon.mapToItem(null, 0, icon.height).y - arrowHeight - 2 - margins

        padding: 0
        width: Math.min(icon.maximumPopoverWidth, rows.implicitWidth + 12)
        height: Math.min(Math.max(minimumHeight, rows.implicitHeight + 22), roomBelow)

        contentItem: ScrollView {
            id: scroll
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ScrollBar.vertical.policy: rows.implicitHeight + 22 > height ? ScrollBar.AlwaysOn
                                                                       : ScrollBar.AlwaysOff
            ScrollBar.vertical.Accessible.name: qsTr("Errors")
            ScrollBar.horizontal.Accessible.name: qsTr("Errors")

            Item {
                implicitWidth: scroll.availableWidth
                implicitHeight: Math.max(popover.minimumHeight, rows.height + 22)

                ColumnLayout {
                    id: rows
                    x: 6
                    width: parent.width - 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6

                    Repeater {
                        model: ErrorPopoverRows.rows(icon.messages)

                        ColumnLayout {
                            id: row
                            required property var modelData
                            spacing: 6
                            Layout.fillWidth: true

                            Text {
                                objectName: "errorText"
                                text: row.modelData.text
                                textFormat: Text.PlainText
                                color: icon.textColor
                                wrapMode: Text.Wrap
                                leftPadding: 6
                                rightPadding: 6
                                Layout.fillWidth: true
                                Layout.maximumWidth: icon.maximumPopoverWidth - 12
                                // A plain text is no element of its own to a screen reader.
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Divider {
                                visible: row.modelData.divider
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
            }
        }
    }
}
