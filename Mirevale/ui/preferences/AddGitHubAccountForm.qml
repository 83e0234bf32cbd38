import QtQuick
import QtQuick.Layouts
import Mirevale

// Sign-in to GitHub: the API address and a personal access token.
AddAccountForm {
    id: form
    focus: true

    FormTextField {
        title: qsTr("URL")
        placeholder: form.model.defaultUrl
        text: form.model.url
        onEdited: text => form.model.url = text
        initialFocus: true
    }
    FormTextField {
        title: qsTr("Token")
        placeholder: "Enter your personal access token"
        text: form.model.token
        secure: true
        onEdited: text => form.model.token = text
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: CaptionText {
            text: "Required scopes: repo"
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: HelpLink {
            text: qsTr("How to create a personal access token?")
            url: "https://docs.github.com/en/authentication/keeping-your-account-and-data-secure/managing-your-personal-access-tokens#creating-a-personal-access-token-classic"
        }
    }
}
