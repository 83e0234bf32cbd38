import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// In place of the results when no account is configured: a sentence and a
// button that opens the preferences window on its Accounts tab.
Item {
    id: message

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 15
        width: Math.min(implicitWidth, message.width - 22)
        spacing: 10

        Label {
            Layout.fillWidth: true
            text: qsTr("You currently have no configured accounts. Add your first account in the Preferences window:")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Open preferences")
            leftPadding: 12
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            // The search field keeps the keyboard.
            focusPolicy: Qt.NoFocus
            onClicked: ViewServices.openPreferences()
        }
    }
}
