import QtQuick
import Mirevale

// What both result tabs have in common: each building of the tab's content
// makes one search view model of the tab's kind, owned by this view, and shows
// it in a SearchView. The model is made once the view is complete, never again
// while it lives, so typing does not replace it; from then on it is the
// panel's search, which the query and the search field's keys reach.
Item {
    id: view

    // The tab, a SearchTab value.
    required property int tab
    // The query lives in the panel's model, shared by both tabs.
    required property SearchPanelViewModel panel
    required property HideWindowAction hideWindow

    property SearchViewModelBase model: null

    Component.onCompleted: model = ViewServices.makeSearchViewModel(tab, panel, hideWindow, view)

    Loader {
        anchors.fill: parent
        active: view.model !== null
        sourceComponent: SearchView {
            model: view.model
            panelModel: view.panel
        }
    }
}
