import QtQuick
import QtTest
import Mirevale
import "../../testing/quick"

// A TestCase is itself invisible: the views under test go in this item.
Item {
    id: scene
    width: 680
    height: 450

    ViewTestCase {
        id: testCase
        name: "SearchPanelView"
        when: windowShown
        width: 680
        height: 450

        Component {
            id: panelComponent
            SearchPanelView {
                model: panelModel
                hideWindow: noWindow
            }
        }

        function init() {
            panelModel.tabModel.switchTo(SearchTab.repositories);
        }

        function tabButtons(panel) {
            return findAll(panel, item => item.label !== undefined && item.isSelected !== undefined);
        }

        function test_tabAndShiftTabSwitchTabsWrappingAround() {
            const panel = createTemporaryObject(panelComponent, scene);
            panel.forceActiveFocus();
            const tabs = panelModel.tabModel;
            compare(tabs.selectedTab, SearchTab.repositories);
            keyClick(Qt.Key_Tab);
            compare(tabs.selectedTab, SearchTab.mergeRequests);
            keyClick(Qt.Key_Tab);
            compare(tabs.selectedTab, SearchTab.repositories);
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier);
            compare(tabs.selectedTab, SearchTab.mergeRequests);
            keyClick(Qt.Key_Tab, Qt.ShiftModifier);
            compare(tabs.selectedTab, SearchTab.repositories);
        }

        function test_theTabBarSharesItsWidthAndIs27High() {
            const panel = createTemporaryObject(panelComponent, scene);
            const buttons = tabButtons(panel);
            compare(buttons.length, 2);
            compare(buttons[0].label, "Repositories");
            compare(buttons[1].label, "Merge requests");
            for (const button of buttons) {
                compare(button.height, 27);
                compare(button.width, (680 - 2) / 2);
            }
            // A one-pixel divider follows each tab.
            compare(buttons[1].mapToItem(panel, 0, 0).x, 339 + 1);
            const dividers = findAll(panel, item => item.vertical === true);
            compare(dividers.length, 2);
            for (const divider of dividers)
                compare(divider.width, 1);
        }

        function test_theSelectedTabIsMarkedAndAClickSelects() {
            const panel = createTemporaryObject(panelComponent, scene);
            const buttons = tabButtons(panel);
            verify(buttons[0].isSelected);
            verify(buttons[0].Accessible.selected);
            verify(!buttons[1].Accessible.selected);
            mouseClick(buttons[1]);
            compare(panelModel.tabModel.selectedTab, SearchTab.mergeRequests);
            verify(buttons[1].Accessible.selected);
            verify(!buttons[0].isSelected);
        }

        function test_theContentShowsTheSelectedTab() {
            const panel = createTemporaryObject(panelComponent, scene);
            const shown = () => findAll(panel, item => item.tab !== undefined && item.panel !== undefined).map(item => item.tab);
            compare(shown(), [SearchTab.repositories]);
            panelModel.tabModel.switchTo(SearchTab.mergeRequests);
            compare(shown(), [SearchTab.mergeRequests]);
        }

        function test_theQueryIsSharedByBothTabs() {
            const panel = createTemporaryObject(panelComponent, scene);
            panelModel.query = "mire";
            keyClick(Qt.Key_Tab);
            compare(panelModel.query, "mire");
            panelModel.query = "";
        }

        function test_aTitleThatLooksLikeMarkupIsShownAsText() {
            const texts = findAll(createTemporaryObject(panelComponent, scene), item => item.textFormat !== undefined);
            verify(texts.length >= 2);
            for (const text of texts)
                compare(text.textFormat, Text.PlainText);
        }
    }
}
