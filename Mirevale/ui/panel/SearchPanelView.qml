import QtQuick
import QtQuick.Layouts
import Mirevale

// The panel's content: the tab bar, a divider, and the selected tab's view.
// The query, the tab and the time of last activity live in the model, which
// outlives this view.
FocusScope {
    id: root

    required property SearchPanelViewModel model
    required property HideWindowAction hideWindow

    implicitWidth: Theme.panelWidth
    implicitHeight: Theme.panelHeight
    focus: true

    PanelBackground {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        SearchTabView {
            Layout.fillWidth: true
            model: root.model.tabModel
        }

        Divider {
            Layout.fillWidth: true
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: root.model.tabModel.selectedTab === SearchTab.mergeRequests
                             ? mergeRequestSearchView : repositorySearchView
        }
    }

    Component {
        id: repositorySearchView
        RepositorySearchView {
            panel: root.model
            hideWindow: root.hideWindow
        }
    }

    Component {
        id: mergeRequestSearchView
        MergeRequestSearchView {
            panel: root.model
            hideWindow: root.hideWindow
        }
    }
}
