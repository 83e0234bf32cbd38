import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// One account of the list: the provider's icon, the address's host and, under
// it, the user name. One accessible element for the whole row.
ItemDelegate {
    id: row

    required property string accountId
    // The stored entry the row stands for: two rows may share an account id.
    required property int entry
    required property string provider
    required property string host
    required property string username
    property bool selected: false

    highlighted: selected
    focusPolicy: Qt.NoFocus
    padding: 6
    leftPadding: 8
    Accessible.role: Accessible.ListItem
    Accessible.name: host + ", " + username
    Accessible.selectable: true
    Accessible.selected: selected

    contentItem: RowLayout {
        spacing: 8

        Image {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            sourceSize.width: 48
            sourceSize.height: 48
            source: {
                switch (row.provider) {
                case "github":
                    return Theme.asset("GithubIcon")
                case "gitlab":
                    return Theme.asset("GitlabIcon")
                case "bitbucket":
                    return Theme.asset("BitbucketIcon")
                }
                return ""
            }
            Accessible.ignored: true
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: row.host
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: row.highlighted ? row.palette.highlightedText : row.palette.windowText
                Accessible.ignored: true
            }
            CaptionText {
                Layout.fillWidth: true
                text: row.username
                // A user name is one word, which may be long: never wrapped.
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                color: row.highlighted ? row.palette.highlightedText
                                       : Theme.secondary(row.palette.windowText)
                Accessible.ignored: true
            }
        }
    }
}
