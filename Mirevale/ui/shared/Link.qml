import QtQuick
import Mirevale

// A text that opens its address in the default browser when clicked, through
// the program's URL opener as every link does. A plain text, not a Label: a
// Label gives itself the role of a label when a screen reader comes, and a
// screen reader could not follow the link.
Text {
    id: link

    required property url url

    textFormat: Text.PlainText
    color: palette.link
    font.underline: pointer.containsMouse

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: ViewServices.openUrl(link.url)

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: ViewServices.openUrl(link.url)
    }
}
