import QtQuick
import Mirevale

// The tab bar: a button for each tab, each followed by a divider.
Item {
    id: bar

    required property SearchTabViewModel model

    implicitWidth: Theme.panelWidth
    implicitHeight: Theme.tabBarHeight

    Row {
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: bar.model.tabs

            Row {
                id: tab
                required property int modelData
                spacing: 0

                SearchTabButton {
                    // Both share the bar's width.
                    width: (bar.width - bar.model.tabs.length * divider.width)
                           / bar.model.tabs.length
                    height: bar.height
                    label: bar.model.title(tab.modelData)
                    isSelected: bar.model.selectedTab === tab.modelData
                    onClicked: bar.model.switchTo(tab.modelData)
                }

                Divider {
                    id: divider
                    vertical: true
                    height: bar.height
                }
            }
        }
    }
}
