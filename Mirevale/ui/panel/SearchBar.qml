import QtQuick
import QtQuick.Controls
import Mirevale

// The bar at the top of each result tab: the search field after a magnifying
// glass and, at its right end, a small progress indicator while a load runs
// with results on screen, the red error mark after a failure (the no-accounts
// failure shows its own message instead), and the keyboard help. The field's
// keys, Escape among them, go to the panel's model through the field's model.
Item {
    id: bar
    objectName: "searchBar"

    // The tab's search; null shows a bar that never loads or fails.
    required property SearchViewModelBase model
    // The search field's text on its way to the panel's query, and its keys.
    required property SearchFieldModel fieldModel

    readonly property bool isLoading: model !== null && model.showsProgressInBar
    readonly property var errorMessages: model !== null ? model.errorMessages : []
    readonly property alias field: field
    readonly property alias helpIcon: helpIcon
    readonly property alias errorIcon: errorIconLoader.item

    implicitWidth: Theme.panelWidth
    implicitHeight: field.implicitHeight

    SearchField {
        id: field
        anchors.fill: parent
        model: bar.fieldModel
        font.pixelSize: 26
        font.weight: Font.Light
        // Room for the icons around the text.
        topPadding: 10
        bottomPadding: 10
        leftPadding: 10 + 29
        rightPadding: 10 + 90
    }

    SymbolImage {
        name: "magnifyingglass"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 19
        height: 19
        color: Theme.secondaryText
        Accessible.ignored: true
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        BusyIndicator {
            id: progress
            objectName: "progress"
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.isLoading
            running: bar.isLoading
            width: Theme.accessorySize
            height: Theme.accessorySize
            padding: 0
            scale: 0.65
            // It calls itself an indicator, for which the desktop's
            // accessibility has no role: its drawing speaks for it.
            Accessible.ignored: true

            contentItem: SymbolImage {
                name: "progress.indicator"
                color: Theme.secondaryText
                Accessible.role: Accessible.ProgressBar
                Accessible.name: qsTr("Loading")

                RotationAnimator on rotation {
                    running: progress.running && progress.visible
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
        }

        Loader {
            id: errorIconLoader
            anchors.verticalCenter: parent.verticalCenter
            // Made anew for each failure, so its popover starts closed.
            active: bar.errorMessages.length > 0
            visible: active
            sourceComponent: SearchBarErrorIcon {
                messages: bar.errorMessages
            }
        }

        SearchBarHelpIcon {
            id: helpIcon
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
