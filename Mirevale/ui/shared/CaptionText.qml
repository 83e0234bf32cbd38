import QtQuick
import QtQuick.Controls.Fusion
import Mirevale

// A secondary caption: shown verbatim, smaller and fainter than the text
// around it, wrapping onto as many lines as it needs within its width.
Label {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Theme.captionPointSize
    color: Theme.secondary(palette.windowText)
}
