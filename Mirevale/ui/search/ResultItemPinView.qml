import QtQuick
import Mirevale

// The star that pins or unpins a result. It previews a click: filled when the
// result is pinned or the pointer is over it, but not both. It is drawn in the
// palette's secondary text colour, on the selection in its text colour.
Item {
    id: pin

    required property bool pinned
    // Drawn on the selection's accent colour, in the selected text's colour.
    property bool onSelection: false
    // The pin toggle of the row's result.
    signal perform()

    // Whether the pointer is over the star, as far as the star knows: a click
    // forgets it, so the star shows the new state at once.
    property bool starHovered: false
    readonly property int size: Math.round(Qt.application.font.pixelSize * 1.15)

    objectName: "Toggle pin"
    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Button
    Accessible.name: pinned ? qsTr("Unpin") : qsTr("Pin")
    Accessible.onPressAction: pin.perform()

    Image {
        anchors.fill: parent
        source: Theme.symbolSource(pin.starHovered !== pin.pinned ? "star.fill" : "star",
                                   pin.onSelection ? pin.palette.highlightedText
                                                   : Theme.secondaryText)
        sourceSize.width: pin.size * 2
        sourceSize.height: pin.size * 2
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onContainsMouseChanged: pin.starHovered = containsMouse
        onClicked: {
            pin.starHovered = false
            pin.perform()
        }
    }
}
