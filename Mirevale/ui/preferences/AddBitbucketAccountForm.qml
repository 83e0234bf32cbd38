import QtQuick
import QtQuick.Layouts
import Mirevale

// Sign-in to Bitbucket: the API address, the user name and an app password.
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
        title: qsTr("Username")
        placeholder: "Enter your account username"
        text: form.model.username
        onEdited: text => form.model.username = text
    }
    FormTextField {
        title: qsTr("Password")
        placeholder: "Enter your app password"
        text: form.model.token
        secure: true
        onEdited: text => form.model.token = text
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: CaptionText {
            text: "Required permissions: read account, read repositories, read pull requests"
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: HelpLink {
            text: qsTr("How to create an app password?")
            url: "https://support.atlassian.com/bitbucket-cloud/docs/app-passwords/"
        }
    }
}
