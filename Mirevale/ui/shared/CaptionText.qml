import QtQuick
import QtQuick.Controls.Fusion
import Mirevale

// A secondary caption: shown verbatim, smaller and fainter than the text
// around it, wrapping onto as many lines as it needs within its width.
Label {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Qt.application.font.pointSize > 0 ? Qt.application.font.pointSize * 0.85 : 8
    color: Qt.rgba(palette.windowText.r, palette.windowText.g, palette.windowText.b, 0.55)
}
