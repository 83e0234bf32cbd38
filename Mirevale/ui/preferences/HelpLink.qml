import QtQuick
import Mirevale

// A link in the caption font that opens its help page in the browser. A plain
// text for the reason Link gives.
Text {
    id: link

    required property url url

    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Theme.captionPointSize
    font.underline: area.containsMouse
    color: palette.link
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: ViewServices.preferences.openUrl(url)

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: ViewServices.preferences.openUrl(link.url)
    }
}
