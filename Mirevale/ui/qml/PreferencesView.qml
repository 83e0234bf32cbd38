import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The preferences window's root view, with its General and Accounts tabs.
// Until their contents are built, each tab shows its name.
Item {
    id: root

    // The tab on display; the window opens on General.
    property int selectedTab: SettingsTab.general
    // The window's title, shown verbatim.
    readonly property string title: "Preferences"

    implicitWidth: 700
    implicitHeight: 440

    function switchTab(tab) {
        root.selectedTab = tab
    }

    Connections {
        target: ViewServices.notifications
        function onSettingsSwitchTab(tab) { root.switchTab(tab) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 0

        TabBar {
            id: tabBar
            Layout.fillWidth: true
            onCurrentIndexChanged: root.selectedTab = currentIndex === 1 ? SettingsTab.accounts
                                                                         : SettingsTab.general

            TabButton { text: qsTr("General") }
            TabButton { text: qsTr("Accounts") }
        }

        Binding {
            target: tabBar
            property: "currentIndex"
            value: root.selectedTab === SettingsTab.accounts ? 1 : 0
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: tabBar.currentIndex

            Label {
                text: qsTr("General")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Label {
                text: qsTr("Accounts")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
