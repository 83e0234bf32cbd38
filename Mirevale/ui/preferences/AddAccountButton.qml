import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The add button: it shows the providers in a popover under it; picking one
// asks for its sign-in sheet.
ListIconButton {
    id: button

    // "github", "gitlab" or "bitbucket".
    signal providerChosen(string provider)

    readonly property alias popover: popover

    symbol: "PlusIcon"
    Accessible.name: qsTr("Add account")
    onClicked: popover.open()

    Popup {
        id: popover
        objectName: "providerPopover"
        // Under the button when the window has room for it there, else over it;
        // decided as it opens, where the button is then.
        onAboutToShow: {
            const below = button.mapToItem(null, 0, button.height + 6).y
            y = button.Window.height - below >= height ? button.height + 6 : -height - 6
        }
        x: Math.round((button.width - width) / 2)
        width: 300
        height: 180
        padding: 0
        // Kept within the window.
        margins: 4
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // A screen reader names it after the button that opened it, on the
        // popup's own item (see Popover).
        Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(
            () => button.Accessible.name)

        function choose(provider) {
            // The sheet takes over; the popover would otherwise stay under it.
            close()
            button.providerChosen(provider)
        }

        contentItem: ColumnLayout {
            spacing: 0

            ProviderButton {
                imageSource: Theme.asset("GithubLogoWide")
                Accessible.name: "GitHub"
                onClicked: popover.choose("github")
            }
            Divider {
                Layout.fillWidth: true
            }
            ProviderButton {
                imageSource: Theme.asset("BitbucketLogoWide")
                Accessible.name: "Bitbucket"
                onClicked: popover.choose("bitbucket")
            }
            Divider {
                Layout.fillWidth: true
            }
            ProviderButton {
                imageSource: Theme.asset("GitlabLogoWide")
                Accessible.name: "GitLab"
                onClicked: popover.choose("gitlab")
            }
        }
    }
}
