import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The accounts in the store's order, with a bar that adds and removes them,
// all within a thin border.
Item {
    id: view

    required property AccountListModel accounts

    // The user picked a provider for a new account.
    signal providerChosen(string provider)

    function select(row) {
        const item = list.itemAtIndex(row)
        if (item)
            accounts.selectedEntry = item.entry
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            Rectangle {
                z: -1
                parent: list
                anchors.fill: parent
                color: list.palette.base
            }
            model: view.accounts
            focus: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            currentIndex: view.accounts.count >= 0
                          ? view.accounts.rowOfEntry(view.accounts.selectedEntry) : -1
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Accounts")
            ScrollBar.vertical: ScrollBar {
                Accessible.name: qsTr("Accounts")
            }

            Keys.onUpPressed: if (currentIndex > 0) view.select(currentIndex - 1)
            Keys.onDownPressed: {
                if (currentIndex < count - 1)
                    view.select(currentIndex + 1)
            }

            delegate: AccountRow {
                width: ListView.view.width
                selected: ListView.isCurrentItem
                onClicked: {
                    view.accounts.selectedEntry = entry
                    list.forceActiveFocus()
                }
            }
        }

        Divider {
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 9
            Layout.rightMargin: 9
            Layout.topMargin: 7
            Layout.bottomMargin: 7
            spacing: 14

            AddAccountButton {
                onProviderChosen: provider => view.providerChosen(provider)
            }
            ListIconButton {
                symbol: "MinusIcon"
                Accessible.name: qsTr("Remove selected account")
                onClicked: view.accounts.removeSelectedAccount()
            }
            Item {
                Layout.fillWidth: true
            }
        }
    }

    // Drawn inside the bounds, over the list and the bar.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.separator
    }
}
