import QtQuick
import Mirevale

// One result row: its name and, at the right edge, the pin control. The
// selected row has the accent background. A click anywhere but on the star
// selects the result and opens it; the pointer over the row marks it hovered.
// Plain items only: every new query builds the visible rows anew.
Item {
    id: row

    // Roles of the row's result.
    required property int index
    required property string itemID
    required property string name
    required property bool pinned
    required property bool selected
    required property bool hovered
    required property SearchViewModelBase searchModel

    implicitHeight: title.implicitHeight + 10

    Accessible.role: Accessible.ListItem
    Accessible.name: name
    Accessible.selectable: true
    Accessible.selected: selected

    function open() {
        searchModel.selectedItemID = itemID
        searchModel.openSelectedItem()
    }

    // Hover by id: a leave that comes after the next row's enter leaves that row hovered.
    HoverHandler {
        onHoveredChanged: {
            if (hovered)
                row.searchModel.hoverItemAt(row.index)
            else
                row.searchModel.unhoverItem(row.itemID)
        }
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 4
        antialiasing: true
        color: row.selected ? row.palette.highlight : "transparent"

        // Under the name and the star; the star takes its own clicks.
        MouseArea {
            anchors.fill: parent
            onClicked: row.open()
        }
    }

    Text {
        id: title
        objectName: "rowName"
        anchors.left: parent.left
        anchors.right: pin.left
        anchors.leftMargin: 5
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: row.selected ? row.palette.highlightedText : row.palette.windowText

        Accessible.role: Accessible.Link
        Accessible.name: row.name
        Accessible.onPressAction: row.open()
    }

    ResultItemPinView {
        id: pin
        anchors.right: parent.right
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        pinned: row.pinned
        onSelection: row.selected
        // Unpinned results show their star only under the pointer; it keeps
        // its place and stays reachable by accessibility.
        opacity: row.hovered || row.pinned ? 1 : 0
        onPerform: row.searchModel.togglePinAt(row.index)
    }
}
