import QtQuick
import QtTest
import Mirevale
import "../../testing/quick"

// The search bar over a tab's search whose state the test sets ("scripted"),
// the panel's search field ("panelModel.field") and its main queue, whose time
// moves only when the test says so ("mainQueue"); "notificationLog" holds what
// the field posted.
Item {
    id: scene
    width: 680
    height: 450

    // A tab's view: the bar, and another control that could hold the focus.
    Component {
        id: viewComponent
        Item {
            readonly property alias bar: bar
            readonly property alias decoy: decoy
            width: 680
            height: 450

            SearchBar {
                id: bar
                width: parent.width
                model: scripted
                fieldModel: panelModel.field
            }

            TextInput {
                id: decoy
                y: 300
                width: 200
                height: 20
                text: "elsewhere"
            }
        }
    }

    ViewTestCase {
        id: testCase
        name: "SearchBar"
        when: windowShown

        function init() {
            mainQueue.advance(1000)
            panelModel.query = ""
            scripted.succeed()
            notificationLog.clear()
        }

        function cleanup() {
            mainQueue.advance(1000)
        }

        function makeView() {
            const view = createTemporaryObject(viewComponent, scene)
            verify(view)
            tryVerify(() => view.bar.field.activeFocus)
            return view
        }

        function test_theSixCommandsArePostedAndLeaveTheFieldAlone_data() {
            return [
                { tag: "Tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier,
                  selector: "insertTab:" },
                { tag: "Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier,
                  selector: "insertBacktab:" },
                { tag: "Up", key: Qt.Key_Up, modifiers: Qt.NoModifier, selector: "moveUp:" },
                { tag: "Down", key: Qt.Key_Down, modifiers: Qt.NoModifier,
                  selector: "moveDown:" },
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier,
                  selector: "insertNewline:" },
                { tag: "Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier,
                  selector: "insertNewline:" },
                { tag: "Escape", key: Qt.Key_Escape, modifiers: Qt.NoModifier,
                  selector: "cancelOperation:" },
            ]
        }

        function test_theSixCommandsArePostedAndLeaveTheFieldAlone(data) {
            const field = makeView().bar.field
            type("mirevale app")
            field.select(2, 5)
            keyClick(data.key, data.modifiers)

            compare(notificationLog.posted(), ["SearchBar.performCommand " + data.selector])
            compare(field.text, "mirevale app")
            compare(field.selectionStart, 2)
            compare(field.selectionEnd, 5)
            compare(field.cursorPosition, 5)
            verify(field.activeFocus)
        }

        function test_ctrlWithTheKeysOfPAndRPostsPinAndRefresh() {
            const field = makeView().bar.field
            type("pr")
            keyClick(Qt.Key_P, Qt.ControlModifier)
            keyClick(Qt.Key_R, Qt.ControlModifier | Qt.ShiftModifier)
            keyClick(Qt.Key_P, Qt.ControlModifier | Qt.AltModifier)
            compare(notificationLog.posted(), ["SearchBar.pin", "SearchBar.refresh", "SearchBar.pin"])
            compare(field.text, "pr")
        }

        // With nothing selected Ctrl+C copies the result's address and leaves
        // the clipboard alone; with a selection it copies the text.
        function test_ctrlCCopiesTheSelectionOrPostsCopy() {
            const field = makeView().bar.field
            type("seed")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_C, Qt.ControlModifier)
            compare(notificationLog.posted(), [])

            keyClick(Qt.Key_End)
            type("-")
            keyClick(Qt.Key_C, Qt.ControlModifier)
            compare(notificationLog.posted(), ["SearchBar.copyWhenTextNotSelected"])
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, "seed-seed")
        }

        function test_editingShortcutsReachTheField() {
            const field = makeView().bar.field
            type("hello")
            keyClick(Qt.Key_A, Qt.ControlModifier)
            compare(field.selectedText, "hello")
            keyClick(Qt.Key_X, Qt.ControlModifier)
            compare(field.text, "")
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            compare(field.text, "hello")
            keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
            compare(field.text, "")
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(field.text, "hello")
            compare(notificationLog.posted(), [])
        }

        function test_appearingFocusesTheFieldWithItsWholeTextSelected_data() {
            return [
                { tag: "plain", text: "mirevale" },
                { tag: "emoji", text: "👩‍💻 pull requests 🚀" },
                { tag: "combining marks", text: "e\u0301cole nai\u0308ve" },
                { tag: "empty", text: "" },
            ]
        }

        function test_appearingFocusesTheFieldWithItsWholeTextSelected(data) {
            const view = makeView()
            const field = view.bar.field
            panelModel.query = data.text
            compare(field.text, data.text)
            view.decoy.forceActiveFocus()
            verify(!field.activeFocus)

            notificationLog.postSearchPanelDidAppear()

            verify(field.activeFocus)
            compare(field.selectionStart, 0)
            compare(field.selectionEnd, data.text.length)
            compare(field.selectedText, data.text)
        }

        function test_typingReachesTheQueryOneTenthOfASecondLater() {
            const field = makeView().bar.field
            type("mire")
            compare(panelModel.query, "")
            compare(mainQueue.pendingCount(), 4)
            mainQueue.advance(99)
            compare(panelModel.query, "")
            mainQueue.advance(1)
            compare(panelModel.query, "mire")
        }

        // The other tab's bar replaces this one before the edit has reached
        // the query: the edit still arrives, and typing goes on from it.
        function test_aTabSwitchRightAfterTypingLosesNothing() {
            const first = makeView()
            type("pul")
            first.destroy()
            const second = makeView()
            compare(second.bar.field.text, "pul")
            keyClick(Qt.Key_End)
            type("l")
            mainQueue.advance(100)
            compare(panelModel.query, "pull")
            compare(second.bar.field.text, "pull")
        }

        function test_updatesOfTheLoadWhileTypingLoseNothing() {
            const field = makeView().bar.field
            type("ab")
            mainQueue.advance(100)
            type("c")
            scripted.startLoading(2)
            scripted.failForeign()
            scripted.startLoading(0)
            compare(field.text, "abc")
            mainQueue.advance(100)
            compare(panelModel.query, "abc")
            compare(field.text, "abc")
        }

        function test_aQueryClearedElsewhereEmptiesTheField() {
            const field = makeView().bar.field
            type("abc")
            mainQueue.advance(100)
            panelModel.query = ""
            compare(field.text, "")
        }

        function test_theProgressIndicatorShowsWhileLoadingWithResults() {
            const bar = makeView().bar
            const progress = findAll(bar, item => item.objectName === "progress")[0]
            verify(!progress.visible)
            scripted.startLoading(3)
            verify(progress.visible)
            verify(progress.width <= 21 && progress.height <= 21)
            scripted.startLoading(0)
            verify(!progress.visible)
            scripted.startLoading(3)
            scripted.succeed()
            verify(!progress.visible)
        }

        function test_theHelpListsTheCommandsInOrder() {
            const bar = makeView().bar
            const popover = bar.helpIcon.popover
            verify(!popover.opened)
            compare(bar.helpIcon.Accessible.name, "Show help popover")
            mouseClick(bar.helpIcon)
            tryVerify(() => popover.opened)

            const rows = findAll(popover.contentItem, item => item.keySpacing !== undefined)
            compare(rows.map(row => row.label), [
                "Navigate results", "Navigate tabs", "Open in browser", "Copy URL",
                "Pin result to the top", "Refresh results", "Hide panel"])
            const capsOf = row => findAll(row, item => item.showsImage !== undefined)
            const describe = cap => cap.showsImage ? cap.imageName
                                                   : (cap.wordSymbol || cap.text)
            compare(capsOf(rows[0]).map(describe), ["arrow.up", "arrow.down"])
            compare(capsOf(rows[1]).map(describe), ["arrow.right.to.line"])
            compare(capsOf(rows[2]).map(describe), ["return"])
            compare(capsOf(rows[3]).map(describe), ["Ctrl", "C"])
            compare(capsOf(rows[4]).map(describe), ["Ctrl", "P"])
            compare(capsOf(rows[5]).map(describe), ["Ctrl", "R"])
            compare(capsOf(rows[6]).map(describe), ["ESC"])

            // Symbol and one-letter caps are squares; "ESC" is wider.
            for (const cap of capsOf(rows[0]).concat(capsOf(rows[3])[1]))
                compare([cap.width, cap.height], [21, 21])
            const esc = capsOf(rows[6])[0]
            verify(esc.width > 21)
            compare(esc.height, 21)
            // A text cap never shows a symbol.
            verify(!esc.showsImage)
        }

        function test_popoversOpenOnAClickOnlyAndKeepTheFieldsFocus() {
            const bar = makeView().bar
            const field = bar.field
            compare(bar.errorIcon, null)
            scripted.failForAccounts(["octocat", "marta"])
            verify(bar.errorIcon)
            const errors = bar.errorIcon.popover
            const help = bar.helpIcon.popover
            verify(!errors.opened)
            verify(!help.opened)
            compare(bar.errorIcon.Accessible.name, "Show errors")

            clickWhenPlaced(bar.errorIcon)
            tryVerify(() => errors.opened)
            verify(field.activeFocus)
            type("x")
            compare(field.text, "x")

            mouseClick(bar.helpIcon)
            tryVerify(() => help.opened)
            tryVerify(() => !errors.opened)
            verify(field.activeFocus)
            // The icon only opens its popover, never closes it.
            mouseClick(bar.helpIcon)
            wait(0)
            verify(help.opened)

            notificationLog.postSearchPanelDidDisappear()
            tryVerify(() => !help.opened)
        }

        // Clicked once the bar has placed the icon that just appeared.
        function clickWhenPlaced(item) {
            waitForRendering(item)
            mouseClick(item)
        }

        function errorTexts(bar) {
            const popover = bar.errorIcon.popover
            clickWhenPlaced(bar.errorIcon)
            tryVerify(() => popover.opened)
            return findAll(popover.contentItem, item => item.objectName === "errorText")
        }

        function test_theErrorPopoverListsEachFailure() {
            const bar = makeView().bar
            scripted.failForAccounts(["octocat", "marta", "octocat"])
            const texts = errorTexts(bar)
            compare(texts.map(text => text.text), [
                "GitHub (octocat): Unauthorized access, check if your account access token is still valid",
                "GitHub (marta): Unauthorized access, check if your account access token is still valid",
                "GitHub (octocat): Unauthorized access, check if your account access token is still valid"])
            // A divider follows a text unless it is the last one's text.
            const dividers = findAll(bar.errorIcon.popover.contentItem,
                                     item => item.vertical === false && item.visible)
            compare(dividers.length, 1)
            verify(bar.errorIcon.popover.width <= 250)
            for (const text of texts)
                compare(text.textFormat, Text.PlainText)
        }

        // A user name is shown as the accounts tab shows it: one line, bounded,
        // in its own order, so every text after it still shows.
        function test_userNamesInTheErrorsAreShownAsNames() {
            const bar = makeView().bar
            scripted.failForAccounts(["n".repeat(100000), "ana\n\nbea\u202Ecat\u0000"])
            const texts = errorTexts(bar)
            const reason = "): Unauthorized access, check if your account access token is still valid"
            compare(texts.map(text => text.text), [
                "GitHub (" + "n".repeat(255) + "\u2026" + reason,
                "GitHub (ana  beacat " + reason])
            for (const text of texts)
                compare(text.Accessible.name, text.text)
            // The long name wraps within the popover's width, in a few lines.
            verify(bar.errorIcon.popover.width <= 250)
            verify(texts[0].lineCount < 20)
        }

        function test_anotherKindOfErrorShowsTheGeneralText() {
            const bar = makeView().bar
            scripted.failForeign()
            compare(errorTexts(bar).map(text => text.text), [
                "An internal error occurred. Try restarting application, or contact the support."])
        }

        function test_theNoAccountsFailureShowsNoIcon() {
            const bar = makeView().bar
            scripted.failForNoAccounts()
            compare(bar.errorIcon, null)
            verify(bar.helpIcon.visible)
        }

        function test_manyErrorsScrollInsideThePanel() {
            const bar = makeView().bar
            const names = []
            for (let i = 0; i < 30; ++i)
                names.push("account-" + i)
            scripted.failForAccounts(names)
            const texts = errorTexts(bar)
            compare(texts.length, 30)
            const popover = bar.errorIcon.popover
            const bottom = popover.contentItem.mapToItem(null, 0, popover.height).y
            verify(bottom <= scene.height)
            verify(texts[29].mapToItem(null, 0, 0).y > scene.height)
        }
    }
}
