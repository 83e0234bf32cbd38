import QtQuick
import QtQuick.Controls
import QtTest
import Mirevale

// A TestCase is itself invisible: the views under test go in this item.
Item {
    id: scene
    width: 400
    height: 200

    TestCase {
        id: testCase
        name: "AlignedControlRow"
        when: windowShown
        width: 400
        height: 200

        Component {
            id: form
            AlignedControlColumn {
                property alias shortRow: shortRow
                property alias longRow: longRow
                AlignedControlRow {
                    id: shortRow
                    label: Label {
                        text: "Token:"
                    }
                    control: TextField {
                        text: "a"
                    }
                }
                AlignedControlRow {
                    id: longRow
                    label: Label {
                        text: "A much longer label:"
                    }
                    control: Switch {
                    }
                }
            }
        }

        function test_controlsStartAtTheSameEdge() {
            const column = createTemporaryObject(form, scene);
            const shortControl = column.shortRow.control;
            const longControl = column.longRow.control;
            waitForRendering(column);
            verify(column.longRow.label.implicitWidth > column.shortRow.label.implicitWidth);
            compare(shortControl.mapToItem(column, 0, 0).x, longControl.mapToItem(column, 0, 0).x);
            // Each label ends where its row's control column begins.
            const shortLabel = column.shortRow.label;
            compare(shortLabel.mapToItem(column, shortLabel.width, 0).x, column.longRow.label.mapToItem(column, column.longRow.label.width, 0).x);
        }
    }
}
