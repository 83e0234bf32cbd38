import QtQuick
import Mirevale

// The panel's background: the window colour of the desktop's theme over the
// whole panel, letting a little of what lies behind show through where the
// window system blends windows.
Rectangle {
    objectName: "panelBackground"

    color: Theme.panelBackground
}
