import QtQuick
import QtQuick.Controls

// A secondary caption line, shown verbatim, smaller and dimmer than body text,
// wrapping as needed.
Label {
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Math.max(1, body.font.pointSize - 1)
    color: palette.placeholderText

    FontMetrics {
        id: body
    }
}
