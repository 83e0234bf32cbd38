import QtQuick
import QtTest
import Mirevale
import "../../../testing/quick"

// The Accounts tab: the list, the detail box, removing, and the provider popover.
Item {
    id: scene
    width: 700
    height: 440

    ViewTestCase {
        id: testCase
        name: "AccountsSettingsView"

        Component {
            id: viewComponent
            PreferencesView {
                selectedTab: SettingsView.accounts
            }
        }

        function init() {
            preferences.reset()
        }

        function accountsTab(view) {
            return findOne(view, item => item.presentAddAccountSheet !== undefined)
        }

        function rows(view) {
            // The list makes its rows when it is laid out.
            waitForRendering(view)
            return findAll(view, item => item.accountId !== undefined && item.host !== undefined
                           && isShown(item)).sort((a, b) => a.y - b.y)
        }

        function placeholderShown(view) {
            return visibleTexts(view, "Click the add (+) button to add a new account").length === 1
        }

        function test_noAccountsShowsThePlaceholder() {
            const view = createTemporaryObject(viewComponent, scene)
            compare(rows(view).length, 0)
            verify(placeholderShown(view))
            const list = byAccessibleName(view, "Accounts")
            verify(list !== null)
            compare(list.width, 220)
        }

        function test_rowsShowHostAndUserNameInTheStoresOrder() {
            preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            preferences.addStoredAccount("bitbucket", "bitbucket.example.com/2.0", "bucketeer")
            const view = createTemporaryObject(viewComponent, scene)
            const shown = rows(view)
            compare(shown.length, 3)
            compare(shown[0].host, "api.github.com")
            compare(shown[1].host, "gitlab.example.com")
            // No host: the whole address.
            compare(shown[2].host, "bitbucket.example.com/2.0")
            compare(shown.map(row => row.username), ["octocat", "tanuki", "bucketeer"])
            compare(shown.map(row => row.Accessible.name),
                    ["api.github.com, octocat", "gitlab.example.com, tanuki",
                     "bitbucket.example.com/2.0, bucketeer"])
            const icons = findAll(shown[1], item => item.source !== undefined
                                  && item.source.toString().indexOf("Icon.svg") >= 0)
            compare(icons.length, 1)
            verify(icons[0].source.toString().endsWith("assets/GitlabIcon.svg"))
            compare(icons[0].width, 24)
            compare(icons[0].height, 24)
            // Accounts but no selection: still the placeholder.
            verify(placeholderShown(view))
        }

        function test_selectingShowsTheDetailsWithoutTheToken() {
            preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            const view = createTemporaryObject(viewComponent, scene)
            mouseClick(rows(view)[1])
            compare(byObjectName(view, "Provider value").text, "GitLab")
            compare(byObjectName(view, "URL value").text, "https://gitlab.example.com/api/v4")
            compare(byObjectName(view, "Username value").text, "tanuki")
            for (const label of ["Provider:", "URL:", "Username:"])
                compare(visibleTexts(view, label).length, 1)
            verify(!placeholderShown(view))
            verify(rows(view)[1].highlighted)
            // The values start in one column.
            const x = byObjectName(view, "Provider value").mapToItem(view, 0, 0).x
            compare(byObjectName(view, "URL value").mapToItem(view, 0, 0).x, x)
            compare(byObjectName(view, "Username value").mapToItem(view, 0, 0).x, x)
            verify(findAll(view, item => typeof item.text === "string"
                           && item.text.indexOf("stored-token") >= 0).length === 0)
        }

        // A stored name may hold anything: each row stays one line high, and
        // a long name is elided in the row and in the details, never wrapped.
        function test_longAndBrokenNamesStayOnOneLine() {
            preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            preferences.addStoredAccount("github", "https://api.github.com", "n".repeat(100000))
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4",
                                         "ana\nbea\u202Ecat\u0000")
            const view = createTemporaryObject(viewComponent, scene)
            const shown = rows(view)
            compare(shown.map(row => row.username), ["octocat", "n".repeat(255) + "\u2026",
                                                     "ana beacat "])
            compare(shown[1].height, shown[0].height)
            compare(shown[2].height, shown[0].height)
            const caption = findOne(shown[1], item => item.text === shown[1].username
                                    && item.font !== undefined)
            verify(caption.truncated)
            compare(caption.lineCount, 1)

            mouseClick(shown[1])
            const value = byObjectName(view, "Username value")
            compare(value.text, shown[1].username)
            verify(value.truncated)
            compare(value.lineCount, 1)
            const box = value.mapToItem(view, 0, 0)
            verify(box.x + value.width <= view.width)
        }

        function test_anAccountGoneElsewhereFailsToLoad() {
            const id = preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            const view = createTemporaryObject(viewComponent, scene)
            mouseClick(rows(view)[0])
            preferences.removeStoredAccount(id)
            compare(rows(view).length, 0)
            compare(visibleTexts(view, "Failed to load account data").length, 1)
        }

        function test_removeDeletesTheSelectedAccountAtOnce() {
            preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            const view = createTemporaryObject(viewComponent, scene)
            const remove = byAccessibleName(view, "Remove selected account")
            // Nothing selected: nothing happens.
            mouseClick(remove)
            compare(rows(view).length, 2)
            compare(preferences.storedAccounts().length, 2)

            mouseClick(rows(view)[0])
            mouseClick(remove)
            compare(rows(view).length, 1)
            compare(rows(view)[0].username, "tanuki")
            compare(preferences.storedAccounts(), ["gitlab https://gitlab.example.com/api/v4 tanuki"])
            verify(placeholderShown(view))
        }

        function test_upAndDownMoveTheSelection() {
            preferences.addStoredAccount("github", "https://api.github.com", "octocat")
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            const view = createTemporaryObject(viewComponent, scene)
            mouseClick(rows(view)[0])
            keyClick(Qt.Key_Down)
            compare(byObjectName(view, "Username value").text, "tanuki")
            keyClick(Qt.Key_Down)
            compare(byObjectName(view, "Username value").text, "tanuki")
            keyClick(Qt.Key_Up)
            compare(byObjectName(view, "Username value").text, "octocat")
        }

        function test_theAddButtonShowsTheProvidersInTheirOrder() {
            const view = createTemporaryObject(viewComponent, scene)
            const add = byAccessibleName(view, "Add account")
            verify(add !== null)
            compare(add.width, 14)
            compare(add.height, 14)
            mouseClick(add)
            const popover = add.popover
            verify(popover !== null)
            tryCompare(popover, "opened", true)
            compare(popover.width, 300)
            compare(popover.height, 180)
            const buttons = findAll(popover.contentItem, item => item.imageSource !== undefined)
                .sort((a, b) => a.y - b.y)
            compare(buttons.map(button => button.Accessible.name), ["GitHub", "Bitbucket", "GitLab"])
            compare(buttons.map(button => button.imageSource.toString().split("/").pop()),
                    ["GithubLogoWide.svg", "BitbucketLogoWide.svg", "GitlabLogoWide.svg"])

            mouseClick(buttons[1])
            const tab = accountsTab(view)
            verify(tab.sheet !== null)
            compare(tab.sheet.model.provider, "bitbucket")
            tryCompare(tab.sheet, "opened", true)
            compare(visibleTexts(tab.sheet.contentItem, "Sign in to your Bitbucket account").length, 1)
            tab.sheet.close()
            tryCompare(tab, "sheet", null)
        }
    }
}
