import QtQuick
import QtQuick.Controls

// A heading in the title font: larger than body text, shown verbatim.
Label {
    textFormat: Text.PlainText
    font.pointSize: body.font.pointSize * 1.6

    FontMetrics {
        id: body
    }
}
