import QtQuick
import QtQuick.Controls
import Mirevale

// A plain search field over the panel's query, until the search bar proper
// takes its place.
Item {
    id: bar

    required property SearchViewModelBase model
    required property SearchPanelViewModel panelModel

    implicitWidth: 680
    implicitHeight: field.implicitHeight + 20

    TextInput {
        id: field
        anchors.fill: parent
        anchors.margins: 10
        anchors.leftMargin: 39
        anchors.rightMargin: 100
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: 26
        font.weight: Font.Light
        color: palette.windowText
        focus: true
        text: bar.panelModel.query
        onTextEdited: bar.panelModel.query = text
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Search")
    }
}
