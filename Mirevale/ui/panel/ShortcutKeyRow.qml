import QtQuick
import QtQuick.Layouts
import Mirevale

// One row of the keyboard help: what the keys do on the left, the key caps on
// the right. A screen reader reads the row as one element: what the keys do,
// then the keys.
RowLayout {
    id: row

    // Shown verbatim.
    required property string label
    // The caps, left to right.
    default property alias keys: caps.data
    property alias keySpacing: caps.spacing
    // The caps as spoken, as "Up arrow, Down arrow" or "Ctrl+C".
    readonly property string spokenKeys: {
        const spoken = []
        for (let i = 0; i < caps.children.length; ++i) {
            if (caps.children[i].spokenText !== undefined)
                spoken.push(caps.children[i].spokenText)
        }
        return spoken.join(", ")
    }

    spacing: 5

    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: spokenKeys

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
