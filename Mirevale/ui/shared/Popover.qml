import QtQuick
import QtQuick.Controls
import Mirevale

// A small window-like box below the control that opened it, with an arrow on
// its top edge pointing at that control. It opens only when asked, never takes
// the keyboard focus (the search field keeps it), closes on a press outside
// it, and closes when the panel hides.
Popup {
    id: popover

    // The control the arrow points at; the popover opens below it.
    required property Item anchorItem
    // What a screen reader calls the popover; nothing shows it.
    property string title

    readonly property int arrowHeight: 7
    // The arrow's centre, in the popover's coordinates; set each time it opens.
    property real arrowX: width / 2

    parent: anchorItem
    x: Math.round((anchorItem.width - width) / 2)
    y: anchorItem.height + arrowHeight + 2
    // Stays inside the panel, whatever the anchor's place.
    margins: 6
    focus: false
    modal: false
    closePolicy: Popup.CloseOnPressOutside

    // Named on the popup's own item, the dialog a screen reader meets: Qt
    // would copy an Accessible.name of the Popup there too, but logs a warning
    // for each popup that has one.
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(() => popover.title)

    onAboutToShow: Qt.callLater(popover.pointArrow)
    onWidthChanged: pointArrow()

    function pointArrow() {
        if (!background)
            return
        const target = background.mapFromItem(anchorItem, anchorItem.width / 2, 0)
        arrowX = Math.max(arrowHeight + 6, Math.min(width - arrowHeight - 6, target.x))
    }

    Connections {
        target: ViewServices.notifications
        function onSearchPanelDidDisappear() { popover.close() }
    }

    background: Rectangle {
        id: box
        color: Theme.popoverBackground
        radius: 8
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.22)

        // A square turned by 45 degrees, of which only the upper half shows;
        // its lower edges hide under the box's body.
        Item {
            x: popover.arrowX - width / 2
            y: -popover.arrowHeight
            width: popover.arrowHeight * 2 + 2
            height: popover.arrowHeight + 1
            clip: true

            Rectangle {
                width: popover.arrowHeight * Math.SQRT2
                height: width
                anchors.horizontalCenter: parent.horizontalCenter
                y: parent.height - height / 2 + 0.5
                rotation: 45
                color: box.color
                border.width: 1
                border.color: box.border.color
            }
        }
    }
}
