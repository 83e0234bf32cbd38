import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The preferences window's content: the General and Accounts tabs. The window
// is opened on a tab; a "Settings.switchTab" posted with a tab switches it too.
// The window shows the selected tab's title.
Pane {
    id: root

    // SettingsView.general or SettingsView.accounts.
    property int selectedTab: SettingsView.general
    // The window's title.
    readonly property string title: selectedTab === SettingsView.accounts ? accountsTab.text
                                                                           : generalTab.text

    function switchTab(tab) {
        selectedTab = tab
    }

    implicitWidth: 700
    implicitHeight: 440
    padding: 20

    // Only tabs arrive here: the bridge drops a post whose object is anything else.
    Connections {
        target: ViewServices.notifications
        function onSettingsSwitchTab(tab) { root.switchTab(tab) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        // The tab buttons stand in the middle, as a preferences window's do.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 4

            PreferencesTabButton {
                id: generalTab
                text: qsTr("General")
                icon.source: "../assets/GearIcon.svg"
                checked: root.selectedTab === SettingsView.general
                onClicked: root.switchTab(SettingsView.general)
            }
            PreferencesTabButton {
                id: accountsTab
                text: qsTr("Accounts")
                icon.source: "../assets/AtIcon.svg"
                checked: root.selectedTab === SettingsView.accounts
                onClicked: root.switchTab(SettingsView.accounts)
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.selectedTab === SettingsView.accounts ? 1 : 0

            GeneralSettingsView {
            }
            AccountsSettingsView {
            }
        }
    }
}
