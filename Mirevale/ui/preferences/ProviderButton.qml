import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts

// A wide button showing a provider's logo; a faint band under the pointer.
AbstractButton {
    id: button

    required property url imageSource
    // The band's colour: the desktop's accent.
    readonly property color providerHoverColor: palette.highlight

    Layout.fillWidth: true
    Layout.fillHeight: true
    Layout.maximumHeight: 60
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button

    contentItem: Item {
        Image {
            anchors.centerIn: parent
            height: 32
            width: Math.min(parent.width, implicitWidth * 32 / Math.max(1, implicitHeight))
            source: button.imageSource
            sourceSize.height: 64
            fillMode: Image.PreserveAspectFit
        }
    }

    background: Rectangle {
        visible: button.hovered
        opacity: 0.05
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.2; color: button.providerHoverColor }
            GradientStop { position: 0.8; color: button.providerHoverColor }
            GradientStop { position: 1.0; color: "transparent" }
        }
    }
}
