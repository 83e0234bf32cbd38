import QtQuick
import QtQuick.Controls
import Mirevale

// The merge requests tab. Until its search and result list are built, it shows the
// tab's name.
Item {
    id: view

    // The query lives in the panel's model, shared by both tabs.
    required property SearchPanelViewModel panel
    required property HideWindowAction hideWindow

    SearchBar {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        model: null
        panelModel: view.panel
    }

    Label {
        anchors.centerIn: parent
        text: view.panel.tabModel.title(SearchTab.mergeRequests)
        textFormat: Text.PlainText
    }
}
