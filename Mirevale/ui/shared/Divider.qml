import QtQuick

// A one-pixel separator line; horizontal unless vertical.
Rectangle {
    property bool vertical: false

    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: Qt.rgba(0.5, 0.5, 0.5, 0.4)
}
