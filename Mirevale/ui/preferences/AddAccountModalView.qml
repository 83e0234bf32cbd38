import QtQuick
import Mirevale

// The sheet's content: the sign-in form of the model's provider.
Loader {
    id: view

    required property AddAccountModel model

    // The form asks to close the sheet.
    signal dismissRequested()

    focus: true
    sourceComponent: {
        switch (model.provider) {
        case "gitlab":
            return gitLab
        case "bitbucket":
            return bitbucket
        default:
            return gitHub
        }
    }

    Component {
        id: gitHub
        AddGitHubAccountForm {
            model: view.model
            onDismissRequested: view.dismissRequested()
        }
    }
    Component {
        id: gitLab
        AddGitLabAccountForm {
            model: view.model
            onDismissRequested: view.dismissRequested()
        }
    }
    Component {
        id: bitbucket
        AddBitbucketAccountForm {
            model: view.model
            onDismissRequested: view.dismissRequested()
        }
    }
}
