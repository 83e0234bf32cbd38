import QtQuick
import QtTest
import Mirevale
import "../../../testing/quick"

// The sign-in sheet over the Accounts tab: its forms, the input check, the
// loading layer, failures, success and Cancel.
Item {
    id: scene
    width: 700
    height: 440

    ViewTestCase {
        id: testCase
        name: "AddAccountSheet"

        Component {
            id: viewComponent
            PreferencesView {
                selectedTab: SettingsView.accounts
            }
        }

        property var view: null
        property var tab: null

        function init() {
            preferences.reset()
            view = createTemporaryObject(viewComponent, scene)
            tab = findOne(view, item => item.presentAddAccountSheet !== undefined)
        }

        function openSheet(provider) {
            tab.presentAddAccountSheet(provider)
            verify(tab.sheet !== null)
            tryCompare(tab.sheet, "opened", true)
            return tab.sheet
        }

        function field(sheet, title) {
            return byAccessibleName(sheet.contentItem, title)
        }

        function button(sheet, text) {
            return findOne(sheet.contentItem, item => item.text === text && item.clicked !== undefined)
        }

        function errorText(sheet) {
            return byObjectName(sheet.contentItem, "Add account error")
        }

        // Replaces the field's text as a user would.
        function retype(target, text) {
            mouseClick(target)
            target.selectAll()
            keyClick(Qt.Key_Delete)
            type(text)
        }

        function rowsUsernames() {
            return findAll(view, item => item.accountId !== undefined && item.host !== undefined
                           && isShown(item)).sort((a, b) => a.y - b.y).map(row => row.username)
        }

        function test_theGitHubSheetOpensWithTheAddressAndSignInDisabled() {
            const sheet = openSheet("github")
            compare(sheet.width, 430)
            compare(sheet.height, 200)
            compare(visibleTexts(sheet.contentItem, "Sign in to your GitHub account").length, 1)
            const url = field(sheet, "URL")
            const token = field(sheet, "Token")
            compare(url.text, "https://api.github.com")
            compare(url.placeholderText, "https://api.github.com")
            compare(token.text.length, 0)
            compare(token.placeholderText, "Enter your personal access token")
            for (const label of ["URL:", "Token:"])
                compare(visibleTexts(sheet.contentItem, label).length, 1)
            compare(visibleTexts(sheet.contentItem, "Required scopes: repo").length, 1)
            compare(visibleTexts(sheet.contentItem, "How to create a personal access token?").length, 1)
            // The two fields start in one column.
            compare(url.mapToItem(sheet.contentItem, 0, 0).x, token.mapToItem(sheet.contentItem, 0, 0).x)
            verify(url.activeFocus)
            verify(!errorText(sheet).visible)

            const signIn = button(sheet, "Sign in")
            verify(!signIn.enabled)
            mouseClick(token)
            type("x")
            verify(signIn.enabled)
            retype(url, "")
            verify(!signIn.enabled)
            compare(url.placeholderText, "https://api.github.com")
        }

        function test_theFormsRowsAndHelpPages_data() {
            return [
                { tag: "gitlab", title: "Sign in to your GitLab account",
                  fields: ["URL", "Token"], url: "https://gitlab.com/api",
                  caption: "Required scopes: read_api",
                  link: "How to create a personal access token?",
                  page: "https://docs.gitlab.com/user/profile/personal_access_tokens/" },
                { tag: "github", title: "Sign in to your GitHub account",
                  fields: ["URL", "Token"], url: "https://api.github.com",
                  caption: "Required scopes: repo",
                  link: "How to create a personal access token?",
                  page: "https://docs.github.com/en/authentication/keeping-your-account-and-data-secure/managing-your-personal-access-tokens#creating-a-personal-access-token-classic" },
                { tag: "bitbucket", title: "Sign in to your Bitbucket account",
                  fields: ["URL", "Email", "API token"], url: "https://api.bitbucket.org/2.0",
                  caption: "Required scopes: read:user:bitbucket, read:workspace:bitbucket, read:repository:bitbucket, read:pullrequest:bitbucket",
                  link: "How to create an API token?",
                  page: "https://support.atlassian.com/bitbucket-cloud/docs/create-an-api-token/" },
            ]
        }

        function test_theFormsRowsAndHelpPages(data) {
            const sheet = openSheet(data.tag)
            compare(visibleTexts(sheet.contentItem, data.title).length, 1)
            const fields = findAll(sheet.contentItem, item => item.echoMode !== undefined
                                   && item.placeholderText !== undefined && isShown(item))
                .sort((a, b) => a.y - b.y || a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
            compare(fields.map(f => f.Accessible.name), data.fields)
            compare(fields[0].text, data.url)
            compare(visibleTexts(sheet.contentItem, data.caption).length, 1)
            const link = visibleTexts(sheet.contentItem, data.link)[0]
            const before = fakes.opened().length
            mouseClick(link)
            compare(fakes.opened().slice(before), [data.page])
            // Nothing wraps out of the sheet or is cut off.
            for (const item of findAll(sheet.contentItem, item => item.visible && item.width > 0)) {
                const bottom = item.mapToItem(sheet.contentItem, 0, item.height).y
                verify(bottom <= sheet.height + 0.5, "" + item + " ends at " + bottom)
            }
        }

        function test_bitbucketNeedsAllThreeFields() {
            const sheet = openSheet("bitbucket")
            const signIn = button(sheet, "Sign in")
            const email = field(sheet, "Email")
            const token = field(sheet, "API token")
            compare(email.placeholderText, "Enter your Atlassian account email")
            compare(token.placeholderText, "Enter your API token")
            for (const label of ["URL:", "Email:", "API token:"])
                compare(visibleTexts(sheet.contentItem, label).length, 1)
            verify(!signIn.enabled)
            mouseClick(token)
            type("p")
            verify(!signIn.enabled)
            mouseClick(email)
            type("u")
            verify(signIn.enabled)
            retype(field(sheet, "URL"), "")
            verify(!signIn.enabled)
        }

        // The e-mail address signs in; the list and the stored account show the
        // user name Bitbucket reported.
        function test_bitbucketSignsInWithTheEmailAndListsTheReportedName() {
            preferences.scriptAccountAnswer("confirm:carl")
            const sheet = openSheet("bitbucket")
            mouseClick(field(sheet, "Email"))
            type("carl@example.com")
            mouseClick(field(sheet, "API token"))
            type("ATATT-secret")
            mouseClick(button(sheet, "Sign in"))
            tryVerify(() => preferences.pendingChecks() === 1)
            preferences.runChecks()
            tryCompare(tab, "sheet", null)
            compare(preferences.lastCheckedSignInName(), "carl@example.com")
            verify(preferences.lastCheckSentToken("ATATT-secret"))
            compare(rowsUsernames(), ["carl"])
            compare(preferences.storedAccounts(), ["bitbucket https://api.bitbucket.org/2.0 carl"])
            verify(!preferences.logsMention("carl@example.com"))
            verify(!preferences.logsMention("ATATT-secret"))
        }

        function test_secretFieldsMaskWhatIsTyped_data() {
            return [
                { tag: "github token", provider: "github", secret: "Token" },
                { tag: "bitbucket token", provider: "bitbucket", secret: "API token" },
            ]
        }

        function test_secretFieldsMaskWhatIsTyped(data) {
            const sheet = openSheet(data.provider)
            const secret = field(sheet, data.secret)
            mouseClick(secret)
            type("abc")
            verify(secret.echoMode === TextInput.Password)
            verify(sheet.model.token === "abc")
            compare(secret.displayText.length, 3)
            verify(!/[abc]/.test(secret.displayText))
            const url = field(sheet, "URL")
            verify(url.echoMode === TextInput.Normal)
            compare(url.displayText, url.text)
        }

        function test_anAddressWithoutSchemeIsInvalidAndKeepsTheFields() {
            const sheet = openSheet("github")
            const url = field(sheet, "URL")
            const token = field(sheet, "Token")
            retype(url, "api.github.com")
            mouseClick(token)
            type("  ")
            const signIn = button(sheet, "Sign in")
            // Spaces count as a token.
            verify(signIn.enabled)
            mouseClick(signIn)
            const error = errorText(sheet)
            verify(error.visible)
            compare(error.text, "Invalid URL")
            compare(error.textFormat, Text.PlainText)
            compare(error.color, Qt.color("#d70015"))
            compare(preferences.accountChecks(), 0)
            compare(url.text, "api.github.com")
            compare(token.text.length, 2)
            verify(tab.sheet === sheet && sheet.opened)
            // The failure text sits between the title and the fields.
            waitForRendering(sheet.contentItem)
            const title = visibleTexts(sheet.contentItem, "Sign in to your GitHub account")[0]
            verify(error.mapToItem(null, 0, 0).y > title.mapToItem(null, 0, 0).y)
            verify(error.mapToItem(null, 0, 0).y < url.mapToItem(null, 0, 0).y)
        }

        function test_theProvidersFailuresShowInRed_data() {
            return [
                { tag: "unauthorized", answer: "unauthorized", text: "Authentication failed: invalid credentials" },
                { tag: "unexpected response", answer: "unexpectedResponse", text: "Authentication failed: server returned unexpected response" },
                { tag: "cannot connect", answer: "cannotConnect", text: "Authentication failed: can't connect to server" },
            ]
        }

        function test_theProvidersFailuresShowInRed(data) {
            preferences.scriptAccountAnswer(data.answer)
            const sheet = openSheet("gitlab")
            mouseClick(field(sheet, "Token"))
            type("glpat-secret")
            mouseClick(button(sheet, "Sign in"))
            tryVerify(() => preferences.pendingChecks() === 1)
            preferences.runChecks()
            tryVerify(() => errorText(sheet).visible)
            compare(errorText(sheet).text, data.text)
            verify(tab.sheet === sheet)
            verify(sheet.model.token === "glpat-secret")
            compare(preferences.storedAccounts().length, 0)
            verify(!preferences.logsMention("glpat-secret"))
        }

        function test_loadingLayerCoversTheSheetAndTakesClicksAndKeys() {
            const sheet = openSheet("github")
            const token = field(sheet, "Token")
            mouseClick(token)
            type("t")
            const signIn = button(sheet, "Sign in")
            // A button that takes the focus on a click has it as the check starts.
            const focusBefore = (signIn.focusPolicy & Qt.ClickFocus) ? signIn : token
            mouseClick(signIn)
            const layer = byObjectName(sheet.contentItem, "loadingLayer")
            verify(layer.visible)
            compare(layer.width, sheet.width)
            compare(layer.height, sheet.height)
            tryVerify(() => preferences.pendingChecks() === 1)

            // Neither Cancel, nor typing, nor Tab, nor Escape gets through.
            mouseClick(button(sheet, "Cancel"))
            type("zz")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Escape)
            verify(sheet.opened && tab.sheet === sheet)
            verify(sheet.model.token === "t")
            verify(layer.activeFocus)

            preferences.scriptAccountAnswer("unauthorized")
            preferences.runChecks()
            tryVerify(() => errorText(sheet).visible)
            verify(!layer.visible)
            // The control that had the keyboard focus gets it back.
            verify(focusBefore.activeFocus)
        }

        function test_successClosesTheSheetAndTheListShowsTheAccountLast() {
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            preferences.scriptAccountAnswer("confirm:octocat")
            const sheet = openSheet("github")
            mouseClick(field(sheet, "Token"))
            type("ghp-secret")
            mouseClick(button(sheet, "Sign in"))
            tryVerify(() => preferences.pendingChecks() === 1)
            preferences.runChecks()
            tryCompare(tab, "sheet", null)
            verify(preferences.lastCheckSentToken("ghp-secret"))
            compare(preferences.lastCheckedUrl(), "https://api.github.com")
            compare(rowsUsernames(), ["tanuki", "octocat"])
            compare(preferences.storedAccounts(),
                    ["gitlab https://gitlab.example.com/api/v4 tanuki",
                     "github https://api.github.com octocat"])
            verify(!preferences.logsMention("ghp-secret"))
        }

        function test_theSheetKeepsItsModelWhenTheStorePublishes() {
            const sheet = openSheet("github")
            const model = sheet.model
            retype(field(sheet, "URL"), "no scheme")
            mouseClick(field(sheet, "Token"))
            type("t")
            mouseClick(button(sheet, "Sign in"))
            verify(errorText(sheet).visible)
            preferences.addStoredAccount("gitlab", "https://gitlab.example.com/api/v4", "tanuki")
            verify(tab.sheet === sheet)
            verify(sheet.model === model)
            compare(field(sheet, "URL").text, "no scheme")
            verify(errorText(sheet).visible)
        }

        function test_cancelClosesAndSavesNothing_data() {
            return [ { tag: "while idle", fail: false }, { tag: "after a failure", fail: true } ]
        }

        function test_cancelClosesAndSavesNothing(data) {
            const sheet = openSheet("gitlab")
            mouseClick(field(sheet, "Token"))
            type("t")
            if (data.fail) {
                retype(field(sheet, "URL"), "gitlab.com")
                mouseClick(button(sheet, "Sign in"))
                verify(errorText(sheet).visible)
            }
            mouseClick(button(sheet, "Cancel"))
            tryCompare(tab, "sheet", null)
            compare(preferences.accountChecks(), 0)
            compare(preferences.storedAccounts().length, 0)
            compare(rowsUsernames().length, 0)
        }

        function test_escapeClosesTheSheet() {
            const sheet = openSheet("bitbucket")
            keyClick(Qt.Key_Escape)
            tryCompare(tab, "sheet", null)
        }

        function test_aNewSheetStartsFromANewModel() {
            let sheet = openSheet("github")
            mouseClick(field(sheet, "Token"))
            type("t")
            mouseClick(button(sheet, "Cancel"))
            tryCompare(tab, "sheet", null)
            sheet = openSheet("github")
            compare(sheet.model.token.length, 0)
            compare(sheet.model.state, AddAccountModel.Idle)
        }
    }
}
