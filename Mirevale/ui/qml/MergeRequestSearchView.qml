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

    Label {
        anchors.centerIn: parent
        text: view.panel.tabModel.title(SearchTab.mergeRequests)
        textFormat: Text.PlainText
    }
}
