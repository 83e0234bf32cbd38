import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The Accounts tab: the list of accounts with its add and remove buttons on
// the left, the selected account's details on the right, and the sign-in
// sheet of the provider the user picks.
Item {
    id: view

    readonly property AccountListModel accounts:
        ViewServices.preferences.makeAccountListModel(view)
    // The sign-in sheet on display, if any.
    property AddAccountSheet sheet: null

    // Presents the sign-in sheet of the provider ("github", "gitlab" or
    // "bitbucket"). Each presentation makes a new sheet, which makes its own
    // model and takes it along when it closes.
    function presentAddAccountSheet(provider) {
        if (sheet)
            return
        sheet = sheetComponent.createObject(view, { provider: provider })
        sheet.open()
    }

    Component {
        id: sheetComponent
        AddAccountSheet {
            onClosed: {
                view.sheet = null
                destroy()
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 8

        AccountListView {
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            accounts: view.accounts
            onProviderChosen: provider => view.presentAddAccountSheet(provider)
        }

        Frame {
            Layout.fillWidth: true
            Layout.fillHeight: true
            padding: 10
            // A box without a title: to a screen reader its content stands on
            // its own, not inside a nameless frame.
            Accessible.ignored: true

            Loader {
                anchors.fill: parent
                sourceComponent: {
                    switch (view.accounts.detailState) {
                    case AccountListModel.Found:
                        return overview
                    case AccountListModel.NotFound:
                        return notFound
                    default:
                        return placeholder
                    }
                }
            }
        }
    }

    // With nothing selected: why stored accounts could not be read, if any
    // could not, else the invitation to add one. Both are sentences, which
    // wrap; one that holds the keyring's own text may still be longer than
    // the box has room for, and ends in an ellipsis.
    Component {
        id: placeholder
        Item {
            Label {
                readonly property bool showsProblem: view.accounts.storageProblem !== ""
                objectName: "accountDetailPlaceholder"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                text: showsProblem ? view.accounts.storageProblem
                                   : qsTr("Click the add (+) button to add a new account")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 6
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pointSize: Qt.application.font.pointSize > 0
                                ? Qt.application.font.pointSize * 1.3 : 13
                color: showsProblem ? palette.windowText : Theme.secondary(palette.windowText)
            }
        }
    }

    Component {
        id: notFound
        Item {
            Label {
                anchors.centerIn: parent
                text: qsTr("Failed to load account data")
                textFormat: Text.PlainText
            }
        }
    }

    Component {
        id: overview
        Item {
            AccountOverviewView {
                id: details
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                providerName: view.accounts.selectedProviderName
                url: view.accounts.selectedUrl
                username: view.accounts.selectedUsername
            }
            // A repeated id: the user tells the two rows apart here, and
            // removes the one not wanted.
            Label {
                objectName: "repeatNote"
                visible: view.accounts.selectedIsRepeat
                anchors.top: details.bottom
                anchors.topMargin: 16
                width: parent.width
                text: qsTr("An account above has the same id, so this one is not loaded. It is kept as stored until you remove it.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
