import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The body of a result tab: the search bar, a divider, and below them what
// the load state calls for (the model decides which): a clear area that
// starts the first load, a large progress indicator, the result list, or the
// no-accounts message.
ColumnLayout {
    id: view

    required property SearchViewModelBase model
    required property SearchPanelViewModel panelModel

    spacing: 0

    SearchBar {
        Layout.fillWidth: true
        model: view.model
        fieldModel: view.panelModel.field
    }

    Divider {
        Layout.fillWidth: true
    }

    Loader {
        id: content
        objectName: "searchViewContent"
        Layout.fillWidth: true
        Layout.fillHeight: true
        sourceComponent: {
            switch (view.model.content) {
            case SearchViewModelBase.ProgressContent:
                return progress
            case SearchViewModelBase.ListContent:
                return list
            case SearchViewModelBase.NoAccountsContent:
                return noAccounts
            default:
                return clear
            }
        }
    }

    Component {
        id: clear
        Item {
            objectName: "clearContent"
            // Starts the load once on display, after this turn: the load
            // changes what the loader shows. Gone with the item.
            Timer {
                interval: 0
                running: true
                onTriggered: view.startFirstLoad()
            }
        }
    }

    Component {
        id: progress
        Item {
            // A busy indicator calls itself an indicator, for which the
            // desktop's accessibility has no role: the area speaks for it.
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("Loading")

            BusyIndicator {
                anchors.centerIn: parent
                running: true
                Accessible.ignored: true
            }
        }
    }

    Component {
        id: list
        SearchResultListView {
            model: view.model
        }
    }

    Component {
        id: noAccounts
        SearchNoAccountsErrorView {}
    }

    function startFirstLoad() {
        if (view.model.state === SearchViewModelBase.Initial)
            view.model.load(false)
    }
}
