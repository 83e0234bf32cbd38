import QtQuick
import Mirevale

// The panel's background: the window colour of the desktop's theme over the
// whole panel, letting a little of what lies behind show through where the
// window system blends windows.
Rectangle {
    objectName: "panelBackground"

    SystemPalette {
        id: systemPalette
        colorGroup: SystemPalette.Active
    }

    color: Qt.rgba(systemPalette.window.r, systemPalette.window.g, systemPalette.window.b, 0.92)
}
