import QtQuick
import QtQuick.Controls
import Mirevale

// The star that pins or unpins a result. It previews a click: filled when the
// result is pinned or the pointer is over it, but not both.
AbstractButton {
    id: pin

    required property bool pinned
    // The pin toggle of the row's result.
    signal perform()

    // Whether the pointer is over the star, as far as the star knows: a click
    // forgets it, so the star shows the new state at once.
    property bool starHovered: false

    objectName: "Toggle pin"
    implicitWidth: size
    implicitHeight: size
    readonly property int size: Math.round(Qt.application.font.pixelSize * 1.15)
    hoverEnabled: true
    focusPolicy: Qt.NoFocus

    Accessible.role: Accessible.Button
    Accessible.name: pinned ? qsTr("Unpin") : qsTr("Pin")

    onHoveredChanged: starHovered = hovered
    onClicked: {
        starHovered = false
        perform()
    }

    contentItem: Image {
        source: pin.starHovered !== pin.pinned ? "../assets/star.fill.svg" : "../assets/star.svg"
        sourceSize.width: pin.size * 2
        sourceSize.height: pin.size * 2
        width: pin.size
        height: pin.size
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
}
