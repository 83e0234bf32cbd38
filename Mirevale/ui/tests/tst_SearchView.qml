import QtQuick
import QtTest
import Mirevale
import "../../testing/quick"

// The result tabs over scripted loads: what the content area shows, the list's
// sections, rows, selection and scrolling, the star, the search field's keys
// and the no-accounts message.
Item {
    id: scene
    width: 680
    height: 450

    SignalSpy {
        id: switchTabSpy
        target: ViewServices.notifications
        signalName: "settingsSwitchTab"
    }

    ViewTestCase {
        id: testCase
        name: "SearchView"
        when: windowShown
        width: 680
        height: 450

        Component {
            id: repositoryTab
            RepositorySearchView {
                width: 680
                height: 450
                panel: panelModel
                hideWindow: hideProbe
            }
        }

        Component {
            id: mergeRequestTab
            MergeRequestSearchView {
                width: 680
                height: 450
                panel: panelModel
                hideWindow: hideProbe
            }
        }

        function init() {
            fakes.reset();
            panelModel.query = "";
            probeWindow.visible = true;
            switchTabSpy.clear();
        }

        function repositories(count) {
            const rows = [];
            for (let i = 0; i < count; ++i)
                rows.push({ id: "r" + i, name: "team/repo-" + i });
            return rows;
        }

        // A tab that has shown its first load.
        function loadedTab(component) {
            const tab = createTemporaryObject(component || repositoryTab, scene);
            verify(tab.model !== null);
            tryCompare(tab.model, "state", SearchViewModelBase.Loading);
            fakes.deliver();
            compare(tab.model.state, SearchViewModelBase.Success);
            return tab;
        }

        // A key pressed in the tab's search field, as a user presses it. The
        // probe window took the focus when it was shown: the test's window
        // takes it back first.
        function press(tab, key, modifiers) {
            const field = byObjectName(tab, "searchField");
            if (!field.activeFocus)
                scene.Window.window.requestActivate();
            tryVerify(() => field.activeFocus);
            keyClick(key, modifiers === undefined ? Qt.NoModifier : modifiers);
        }

        function resultList(tab) {
            const lists = findAll(tab, item => item.objectName === "results");
            compare(lists.length, 1);
            return lists[0];
        }

        function visibleHeaders(list) {
            return findAll(list.contentItem, item => item.objectName === "sectionHeader")
                .filter(header => header.visible)
                .sort((a, b) => a.y - b.y);
        }

        function test_firstShowingLoadsOnceAndSelectsTheFirstResult() {
            fakes.scriptRepositories(repositories(3));
            const tab = createTemporaryObject(repositoryTab, scene);
            compare(tab.model.content, SearchViewModelBase.ClearContent);
            verify(findAll(tab, item => item.objectName === "clearContent").length === 1);
            tryCompare(tab.model, "state", SearchViewModelBase.Loading);
            compare(fakes.repositoryLoads(), [false]);
            compare(tab.model.content, SearchViewModelBase.ProgressContent);
            fakes.deliver();
            const list = resultList(tab);
            compare(list.count, 3);
            compare(tab.model.selectedItemID, "r0");
            compare(fakes.repositoryLoads(), [false]);
            compare(list.Accessible.name, "Results");
        }

        function test_eachCreationHasItsOwnModelAndTypingKeepsIt() {
            const tab = loadedTab();
            const model = tab.model;
            panelModel.query = "repo";
            panelModel.query = "repo 1";
            compare(tab.model, model);
            compare(model.query, "repo 1");
            const other = createTemporaryObject(repositoryTab, scene);
            verify(other.model !== model);
        }

        // The view owns its model: the script engine's collector leaves it
        // alone, and it ends with the view.
        function test_theModelLivesExactlyAsLongAsItsView() {
            const tab = loadedTab();
            const model = tab.model;
            gc();
            wait(0);
            compare(model.state, SearchViewModelBase.Success);
            tab.destroy();
            // A reference to an ended object reads nothing.
            tryVerify(() => model.state === undefined);
        }

        function test_mergeRequestSectionsHaveHeadersAndGaps() {
            fakes.scriptMergeRequests([
                { id: "p1", isOwner: false }, { id: "c1", isOwner: true },
                { id: "x1", isOwner: false, pinned: true }, { id: "c2", isOwner: true },
                { id: "p2", isOwner: false }
            ]);
            const tab = loadedTab(mergeRequestTab);
            const list = resultList(tab);
            compare(tab.model.sectionNames, ["Pinned", "Created", "Participating"]);
            const headers = visibleHeaders(list);
            compare(headers.map(header => header.section), ["Pinned", "Created", "Participating"]);
            compare(headers[0].gap, 0);
            // A gap before every section but the first: more than the rows' spacing.
            const rows = [0, 1, 2, 3, 4].map(index => list.itemAtIndex(index));
            verify(headers[1].gap > 2);
            verify(headers[1].y + headers[1].gap - (rows[0].y + rows[0].height) > 8);
            verify(headers[2].y + headers[2].gap - (rows[2].y + rows[2].height) > 8);
            // Each header sits above its section's first row.
            verify(headers[1].y + headers[1].height <= rows[1].y);
        }

        function test_repositoriesShowNoHeaderAndNoGap() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const list = resultList(tab);
            compare(tab.model.sectionNames, [""]);
            for (const header of findAll(list.contentItem, item => item.objectName === "sectionHeader"))
                compare(header.height, 0);
            const first = list.itemAtIndex(0);
            const second = list.itemAtIndex(1);
            compare(second.y - (first.y + first.height), 2);
        }

        function test_nothingMatchingShowsNoResults() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const noResults = byObjectName(tab, "noResults");
            verify(!noResults.visible);
            panelModel.query = "zzz";
            compare(resultList(tab).count, 0);
            verify(noResults.visible);
            compare(noResults.text, "No results");
            compare(tab.model.selectedItemID, "");
        }

        function test_theSelectedRowHasTheAccentBackground() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const list = resultList(tab);
            press(tab, Qt.Key_Down);
            compare(tab.model.selectedItemID, "r1");
            const backgrounds = [0, 1, 2].map(i => byObjectName(list.itemAtIndex(i), "rowBackground"));
            const selected = list.itemAtIndex(1);
            compare(backgrounds[1].color, selected.palette.highlight);
            compare(backgrounds[1].radius, 4);
            verify(Qt.colorEqual(backgrounds[0].color, "transparent"));
            verify(Qt.colorEqual(backgrounds[2].color, "transparent"));
            const name = byObjectName(selected, "rowName");
            compare(name.color, selected.palette.highlightedText);
            verify(selected.Accessible.selected);
        }

        // Whatever a provider puts in a name, its row is one line, the name
        // elided at the row's end, and a screen reader reads what it shows.
        function test_namesFromTheProviderStayOnOneLine() {
            fakes.scriptRepositories([
                { id: "plain", name: "team/plain" },
                { id: "lines", name: "team/one\ntwo\r\nthree\u2028four" },
                { id: "nul", name: "team/cut\u0000short" },
                { id: "override", name: "team/\u202Egnp.exe" },
                { id: "long", name: "team/" + "n".repeat(100000) }]);
            const tab = loadedTab();
            const list = resultList(tab);
            compare(list.count, 5);
            const rows = [0, 1, 2, 3, 4].map(i => list.itemAtIndex(i));
            const names = rows.map(row => byObjectName(row, "rowName"));
            compare(names.map(name => name.text).slice(0, 4),
                    ["team/plain", "team/one two  three four", "team/cut short", "team/gnp.exe"]);
            compare(names[4].text, "team/" + "n".repeat(1018) + "\u2026");
            for (let i = 0; i < 5; ++i) {
                compare(rows[i].height, rows[0].height);
                compare(names[i].lineCount, 1);
                compare(rows[i].Accessible.name, names[i].text);
            }
            verify(names[4].truncated);
            verify(names[4].width < list.width);
        }

        function test_downPastTheViewportScrollsMinimallyAndUpToTheFirstReturnsToTheTop() {
            fakes.scriptRepositories(repositories(60));
            const tab = loadedTab();
            const list = resultList(tab);
            verify(list.atYBeginning);
            let scrolled = false;
            for (let i = 1; i < 30; ++i) {
                press(tab, Qt.Key_Down);
                compare(tab.model.selectedIndex, i);
                const row = list.itemAtIndex(i);
                verify(row !== null);
                // Always in view, and once below the fold exactly at the bottom edge.
                verify(row.y >= list.contentY);
                verify(row.y + row.height <= list.contentY + list.height + 0.5);
                if (!list.atYBeginning) {
                    scrolled = true;
                    fuzzyCompare(row.y + row.height, list.contentY + list.height, 0.5);
                }
            }
            verify(scrolled);
            // Up while in view does not scroll.
            const before = list.contentY;
            press(tab, Qt.Key_Up);
            compare(list.contentY, before);
            while (tab.model.selectedIndex > 0)
                press(tab, Qt.Key_Up);
            verify(list.atYBeginning);
        }

        function test_aClickOnTheStarPinsAndDoesNotOpen() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const list = resultList(tab);
            const row = list.itemAtIndex(2);
            const star = byObjectName(row, "Toggle pin");
            compare(star.opacity, 0);
            compare(star.Accessible.name, "Pin");
            mouseMove(row, 10, row.height / 2);
            tryCompare(tab.model, "hoveredItemID", "r2");
            compare(star.opacity, 1);
            mouseClick(star);
            compare(fakes.opened(), []);
            verify(probeWindow.visible);
            compare(fakes.pinnedRepositories(), ["r2"]);
            // Pinned: first in the list, its star always shown.
            list.forceLayout();
            const pinned = list.itemAtIndex(0);
            compare(pinned.itemID, "r2");
            const pinnedStar = byObjectName(pinned, "Toggle pin");
            compare(pinnedStar.Accessible.name, "Unpin");
            compare(pinnedStar.opacity, 1);
        }

        // The star is drawn in the palette's colours: the secondary text
        // colour, and the selected text's colour on the selection; outlined,
        // filled when pinned.
        function test_theStarTakesItsColourFromThePalette() {
            fakes.scriptRepositories([{ id: "r0", pinned: true }, { id: "r1" }]);
            const tab = loadedTab();
            const list = resultList(tab);
            list.forceLayout();
            const selected = list.itemAtIndex(0);
            compare(selected.selected, true);
            const image = star => findAll(star, child => child.status !== undefined)[0];
            const onSelection = image(byObjectName(selected, "Toggle pin"));
            const other = image(byObjectName(list.itemAtIndex(1), "Toggle pin"));
            compare(String(onSelection.source),
                    Theme.symbolSource("star.fill", selected.palette.highlightedText));
            compare(String(other.source), Theme.symbolSource("star", Theme.secondaryText));
            tryCompare(onSelection, "status", Image.Ready);
            tryCompare(other, "status", Image.Ready);
        }

        function test_aClickOnTheNameSelectsHidesAndOpens() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const row = resultList(tab).itemAtIndex(1);
            mouseClick(byObjectName(row, "rowName"));
            compare(tab.model.selectedItemID, "r1");
            verify(!probeWindow.visible);
            compare(fakes.opened(), ["https://example.com/r1"]);
        }

        function test_keyboardOpensCopiesAndPinsTheSelection() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            press(tab, Qt.Key_Down);
            press(tab, Qt.Key_C, Qt.ControlModifier);
            compare(fakes.copied(), "https://example.com/r1");
            press(tab, Qt.Key_P, Qt.ControlModifier);
            compare(fakes.pinnedRepositories(), ["r1"]);

            compare(tab.model.selectedItemID, "r1");
            resultList(tab).forceLayout();
            compare(resultList(tab).itemAtIndex(0).itemID, "r1");
            press(tab, Qt.Key_P, Qt.ControlModifier);
            compare(fakes.pinnedRepositories(), []);
            press(tab, Qt.Key_Return);
            compare(fakes.opened(), ["https://example.com/r1"]);
            verify(!probeWindow.visible);
        }

        // Escape hides the panel whatever the tab shows; the other keys act
        // only on the list.
        function test_escapeHidesTheWindow_data() {
            return [
                { tag: "the list", noAccounts: false },
                { tag: "the no-accounts message", noAccounts: true },
            ];
        }

        function test_escapeHidesTheWindow(data) {
            if (data.noAccounts)
                fakes.scriptNoAccounts();
            else
                fakes.scriptRepositories(repositories(3));
            const tab = createTemporaryObject(repositoryTab, scene);
            tryCompare(tab.model, "state", SearchViewModelBase.Loading);
            fakes.deliver();
            compare(tab.model.content, data.noAccounts ? SearchViewModelBase.NoAccountsContent
                                                       : SearchViewModelBase.ListContent);
            press(tab, Qt.Key_Escape);
            verify(!probeWindow.visible);
            compare(fakes.opened(), []);
        }

        function test_hoverFollowsThePointerAndTypingClearsIt() {
            fakes.scriptRepositories(repositories(3));
            const tab = loadedTab();
            const list = resultList(tab);
            const first = list.itemAtIndex(0);
            const second = list.itemAtIndex(1);
            mouseMove(first, 10, first.height / 2);
            tryCompare(tab.model, "hoveredItemID", "r0");
            mouseMove(second, 10, second.height / 2);
            tryCompare(tab.model, "hoveredItemID", "r1");
            panelModel.query = "repo";
            compare(tab.model.hoveredItemID, "");
        }

        function test_noAccountsShowsTheMessageAndOpensPreferencesOnTheAccountsTab() {
            fakes.scriptNoAccounts();
            const tab = createTemporaryObject(repositoryTab, scene);
            tryCompare(tab.model, "state", SearchViewModelBase.Loading);
            fakes.deliver();
            compare(tab.model.content, SearchViewModelBase.NoAccountsContent);
            compare(findAll(tab, item => item.objectName === "results").length, 0);
            const sentence = findAll(tab, item => item.text === "You currently have no configured accounts. Add your first account in the Preferences window:");
            compare(sentence.length, 1);
            verify(sentence[0].visible);
            const buttons = findAll(tab, item => item.text === "Open preferences" && item.clicked !== undefined);
            compare(buttons.length, 1);
            mouseClick(buttons[0]);
            // One main-queue turn later: the window is made, then told its tab.
            compare(fakes.settingsWindowEvents(), []);
            verify(fakes.runMainQueueTurn());
            compare(fakes.settingsWindowEvents(), ["open on the accounts tab", "accounts tab"]);
            compare(switchTabSpy.count, 1);
        }

        function test_refreshReloadsOnlyWhileTheListIsShown() {
            fakes.scriptNoAccounts();
            const tab = createTemporaryObject(repositoryTab, scene);
            tryCompare(tab.model, "state", SearchViewModelBase.Loading);
            press(tab, Qt.Key_R, Qt.ControlModifier); // the large progress indicator
            fakes.deliver();
            compare(tab.model.content, SearchViewModelBase.NoAccountsContent);
            press(tab, Qt.Key_R, Qt.ControlModifier); // the message
            compare(fakes.repositoryLoads(), [false]);

            const listed = loadedTab();
            press(listed, Qt.Key_R, Qt.ControlModifier);
            compare(listed.model.state, SearchViewModelBase.Loading);
            compare(fakes.repositoryLoads(), [false, false, true]);
        }
    }
}
