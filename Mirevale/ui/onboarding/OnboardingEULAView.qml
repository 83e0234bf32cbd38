import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The licence step: the agreement to accept, or the application quits.
ColumnLayout {
    id: root

    required property OnboardingViewModel model
    required property HideWindowAction hideWindow

    spacing: 4

    function accept() { root.model.acceptAgreement() }
    // Hiding the window closes it, and closing it without the agreement quits.
    function quit() { root.hideWindow.callAsFunction() }

    Image {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 64
        Layout.preferredHeight: 64
        source: "../assets/AppIcon.svg"
        sourceSize.width: 128
        sourceSize.height: 128
        fillMode: Image.PreserveAspectFit
        Accessible.ignored: true
    }

    TitleText {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 6
        text: qsTr("Welcome to Mirevale!")
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 0

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("By using this application, you agree to the ")
            textFormat: Text.PlainText
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 0

            Link {
                text: qsTr("End User License Agreement")
                url: ProductLinks.licenseAgreement
            }
            Label {
                text: qsTr(" and the ")
                textFormat: Text.PlainText
            }
            Link {
                text: qsTr("Privacy Policy")
                url: ProductLinks.privacyPolicy
            }
        }
    }

    OnboardingFooterControlsView {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Button {
            objectName: "quitButton"
            text: qsTr("Quit")
            onClicked: root.quit()
        }
        Item {
            Layout.fillWidth: true
        }
        Button {
            id: acceptButton
            objectName: "acceptButton"

            readonly property string title: qsTr("Accept & continue")

            // Qt reads "&" in a button's text as a mnemonic marker: it would hide
            // it and let Alt+Space press the button. "&&" is a plain "&" to Qt,
            // and the title is drawn as plain text.
            text: title.replace(/&/g, "&&")
            contentItem: Label {
                text: acceptButton.title
                textFormat: Text.PlainText
                color: acceptButton.palette.buttonText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            Accessible.name: title
            onClicked: root.accept()
        }
    }
}
