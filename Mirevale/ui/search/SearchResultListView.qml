import QtQuick
import QtQuick.Controls
import Mirevale

// The scrollable result list of a tab: the filtered results in their sections,
// or "No results". It scrolls to keep the selected row in view. The model
// filters, selects and hovers, and takes the search field's keys while the
// list is on display; this view only shows and forwards.
Item {
    id: root

    required property SearchViewModelBase model

    // Gaps as the list's spacing and its anchors above and below the rows make them.
    readonly property int rowSpacing: 2
    readonly property int sideMargin: 11
    readonly property int anchorSpace: 8 + rowSpacing
    readonly property int sectionGap: 8 + rowSpacing
    // Every section after the first is set apart.
    readonly property string firstSection: model.sectionNames.length > 0 ? model.sectionNames[0] : ""

    ListView {
        id: list
        objectName: "results"
        anchors.fill: parent
        model: root.model.filteredItems
        spacing: root.rowSpacing
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Selection lives in the model; the view keeps no current item of its own.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        activeFocusOnTab: false

        Accessible.role: Accessible.List
        Accessible.name: qsTr("Results")

        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
            Accessible.name: qsTr("Results")
        }

        header: Item {
            width: list.width
            height: root.anchorSpace
        }
        footer: Item {
            width: list.width
            height: root.anchorSpace
        }

        section.property: "sectionName"
        section.criteria: ViewSection.FullString
        section.delegate: Item {
            id: sectionItem
            required property string section
            readonly property bool isFirst: section === root.firstSection
            readonly property real gap: isFirst ? 0 : root.sectionGap

            objectName: "sectionHeader"
            width: list.width
            height: gap + (section.length > 0 ? title.implicitHeight + root.rowSpacing : 0)

            Label {
                id: title
                x: root.sideMargin + 5
                y: sectionItem.gap
                width: sectionItem.width - 2 * x
                visible: sectionItem.section.length > 0
                text: sectionItem.section
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Math.round(Qt.application.font.pixelSize * 0.85)
                color: palette.placeholderText
            }
        }

        delegate: SearchResultListRowView {
            x: root.sideMargin
            width: list.width - 2 * root.sideMargin
            searchModel: root.model
        }

        // Pins move rows; the rest follows them.
        move: Transition {
            NumberAnimation { properties: "y"; duration: 250; easing.type: Easing.InOutQuad }
        }
        displaced: Transition {
            NumberAnimation { properties: "y"; duration: 250; easing.type: Easing.InOutQuad }
        }
    }

    Label {
        objectName: "noResults"
        visible: list.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.anchorSpace + 4
        text: qsTr("No results")
        textFormat: Text.PlainText
    }

    // Put on display: filter by the query, select the first result, clear the hover.
    Component.onCompleted: root.model.applyQuery()

    Connections {
        target: root.model
        function onSelectedItemIDChanged() { root.scrollToSelection() }
    }

    function scrollToSelection() {
        switch (root.model.scrollMove()) {
        case SearchViewModelBase.ScrollToTop:
            list.positionViewAtBeginning()
            break
        case SearchViewModelBase.ScrollToSelectedRow:
            list.positionViewAtIndex(root.model.selectedIndex, ListView.Contain)
            break
        }
    }
}
