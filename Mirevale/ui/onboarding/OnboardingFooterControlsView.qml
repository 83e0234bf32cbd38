import QtQuick
import QtQuick.Layouts
import Mirevale

// The bottom of an onboarding step: a divider, then the controls given as
// children in one row across the whole width, pushed to the bottom.
ColumnLayout {
    default property alias content: controls.data

    spacing: 8

    Item {
        Layout.fillHeight: true
    }

    Divider {
        Layout.fillWidth: true
    }

    RowLayout {
        id: controls
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignRight
    }
}
