import QtQuick
import QtQuick.Controls
import Mirevale

// One tab of the tab bar. The selected tab shows the panel's background; the
// others are shaded, lighter under the pointer.
AbstractButton {
    id: button

    required property string label
    required property bool isSelected

    implicitWidth: title.implicitWidth + 16
    implicitHeight: Theme.tabBarHeight
    hoverEnabled: true
    // The search field keeps the keyboard focus.
    focusPolicy: Qt.NoFocus

    Accessible.name: label
    Accessible.selectable: true
    Accessible.selected: isSelected

    background: Rectangle {
        color: button.isSelected ? "transparent"
                                 : Qt.rgba(0, 0, 0, button.hovered ? 0.1 : 0.3)
        Behavior on color { ColorAnimation {} }
    }

    contentItem: Text {
        id: title
        // The button speaks for its title: one accessible element.
        Accessible.ignored: true
        text: button.label
        textFormat: Text.PlainText
        color: button.palette.windowText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
