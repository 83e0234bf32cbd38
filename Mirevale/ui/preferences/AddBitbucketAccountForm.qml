import QtQuick
import QtQuick.Layouts
import Mirevale

// Sign-in to Bitbucket: the API address, and an API token with the e-mail
// address of the Atlassian account it belongs to, which Bitbucket Cloud takes
// in place of a user name.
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
        title: qsTr("Email")
        placeholder: "Enter your Atlassian account email"
        text: form.model.signInName
        onEdited: text => form.model.signInName = text
    }
    FormTextField {
        title: qsTr("API token")
        placeholder: "Enter your API token"
        text: form.model.token
        secure: true
        onEdited: text => form.model.token = text
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: CaptionText {
            text: "Required scopes: read:user:bitbucket, read:workspace:bitbucket, read:repository:bitbucket, read:pullrequest:bitbucket"
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        control: HelpLink {
            text: qsTr("How to create an API token?")
            url: "https://support.atlassian.com/bitbucket-cloud/docs/create-an-api-token/"
        }
    }
}
