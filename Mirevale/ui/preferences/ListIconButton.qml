import QtQuick
import QtQuick.Controls.Fusion
import Mirevale

// A small borderless button of the list's bar: a symbol in the secondary
// colour, the whole 14-point square clickable.
AbstractButton {
    id: button

    required property url iconSource

    implicitWidth: 14
    implicitHeight: 14
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button

    contentItem: Image {
        source: button.iconSource
        sourceSize.width: 28
        sourceSize.height: 28
        fillMode: Image.PreserveAspectFit
        opacity: button.pressed ? 0.85 : 0.55
    }
    background: null
}
