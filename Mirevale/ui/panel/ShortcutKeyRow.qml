import QtQuick
import QtQuick.Layouts
import Mirevale

// One row of the keyboard help: what the keys do on the left, the key caps on
// the right.
RowLayout {
    id: row

    // Shown verbatim.
    required property string label
    // The caps, left to right.
    default property alias keys: caps.data
    property alias keySpacing: caps.spacing

    spacing: 5

    Text {
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Theme.systemPalette.windowText
        Layout.alignment: Qt.AlignVCenter
    }

    Item {
        Layout.fillWidth: true
    }

    Row {
        id: caps
        Layout.alignment: Qt.AlignVCenter
    }
}
