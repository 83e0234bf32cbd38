import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The details of one account, its values in one column. Never its token.
AlignedControlColumn {
    id: view

    required property string providerName
    required property string url
    required property string username

    spacing: 10

    component Value: Label {
        textFormat: Text.PlainText
        // An address or a user name is one word, which may be long: elided,
        // not wrapped at every character.
        elide: Text.ElideRight
        // Desktop accessibility in this Qt has no identifiers; tools find the values by this.
        Accessible.description: objectName
    }

    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        label: Label { text: qsTr("Provider:") }
        control: Value {
            objectName: "Provider value"
            text: view.providerName
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        label: Label { text: qsTr("URL:") }
        control: Value {
            objectName: "URL value"
            text: view.url
        }
    }
    AlignedControlRow {
        Layout.fillWidth: true
        fillsWidth: true
        label: Label { text: qsTr("Username:") }
        control: Value {
            objectName: "Username value"
            text: view.username
        }
    }
}
