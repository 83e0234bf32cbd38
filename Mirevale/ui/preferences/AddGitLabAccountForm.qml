import QtQuick
import QtQuick.Layouts
import Mirevale

// Sign-in to GitLab: the API address and a personal access token.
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
            text: "Required scopes: read_api"
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: HelpLink {
            text: qsTr("How to create a personal access token?")
            url: "https://docs.gitlab.com/user/profile/personal_access_tokens/"
        }
    }
}
