import QtQuick
import QtQuick.Layouts

// One settings row: a label, then its control. Rows placed in an
// AlignedControlColumn start their controls at the column's common edge,
// whatever their labels' widths; a row on its own fits its label.
RowLayout {
    id: row

    property Item label
    property Item control
    // Whether the control takes the rest of the row's width (text fields,
    // captions that wrap) instead of its own.
    property bool fillsWidth: false
    readonly property real labelImplicitWidth: label ? label.implicitWidth : 0
    // Where the controls of the enclosing column start.
    readonly property real labelColumnWidth: parent && parent.controlAlignment !== undefined
                                             ? parent.controlAlignment : labelImplicitWidth

    onLabelChanged: if (label) label.parent = labelSlot
    onControlChanged: if (control) control.parent = controlSlot

    Item {
        id: labelSlot
        Layout.preferredWidth: row.labelColumnWidth
        Layout.preferredHeight: row.label ? row.label.implicitHeight : 0
        Layout.alignment: Qt.AlignVCenter

        // Labels end where the controls begin.
        Binding {
            target: row.label
            property: "x"
            value: labelSlot.width - (row.label ? row.label.width : 0)
            when: row.label !== null
        }
    }

    Item {
        id: controlSlot
        Layout.preferredWidth: row.control ? row.control.implicitWidth : 0
        Layout.preferredHeight: row.control ? row.control.implicitHeight : 0
        Layout.fillWidth: row.fillsWidth
        Layout.alignment: Qt.AlignVCenter

        Binding {
            target: row.control
            property: "width"
            value: controlSlot.width
            when: row.control !== null && row.fillsWidth
        }
    }
}
