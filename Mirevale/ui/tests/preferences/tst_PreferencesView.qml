import QtQuick
import QtTest
import Mirevale
import "../../../testing/quick"

// The window's content: its size, its two tabs, and switching them.
Item {
    id: scene
    width: 700
    height: 440

    ViewTestCase {
        id: testCase
        name: "PreferencesView"

        Component {
            id: viewComponent
            PreferencesView {
            }
        }

        function init() {
            preferences.reset()
        }

        function makeView() {
            return createTemporaryObject(viewComponent, scene)
        }

        function tabButtons(view) {
            return findAll(view, item => item.Accessible.role === Accessible.PageTab)
        }

        function test_opensOnGeneralInA700By440Frame() {
            const view = makeView()
            compare(view.implicitWidth, 700)
            compare(view.implicitHeight, 440)
            compare(view.padding, 20)
            compare(view.selectedTab, SettingsView.general)
            compare(view.title, "General")
            const tabs = tabButtons(view)
            compare(tabs.length, 2)
            compare(tabs[0].text, "General")
            compare(tabs[1].text, "Accounts")
            verify(tabs[0].checked)
            verify(!tabs[1].checked)
            // Our own icons: no icon theme is needed.
            verify(tabs[0].icon.source.toString().endsWith("assets/GearIcon.svg"))
            verify(tabs[1].icon.source.toString().endsWith("assets/AtIcon.svg"))
            verify(visibleTexts(view, "Hotkey:").length === 1)
        }

        function test_clickingATabShowsItAndTitlesTheWindow() {
            const view = makeView()
            const tabs = tabButtons(view)
            mouseClick(tabs[1])
            compare(view.selectedTab, SettingsView.accounts)
            compare(view.title, "Accounts")
            verify(tabs[1].checked && !tabs[0].checked)
            verify(visibleTexts(view, "Click the add (+) button to add a new account").length === 1)
            verify(visibleTexts(view, "Hotkey:").length === 0)
            mouseClick(tabs[0])
            compare(view.selectedTab, SettingsView.general)
            compare(view.title, "General")
        }

        function test_switchTabNotificationSelectsTheTab() {
            const view = makeView()
            preferences.postSwitchTab(SettingsView.accounts)
            compare(view.selectedTab, SettingsView.accounts)
            compare(view.title, "Accounts")
            preferences.postSwitchTab(SettingsView.accounts)
            compare(view.selectedTab, SettingsView.accounts)
            preferences.postSwitchTab(SettingsView.general)
            compare(view.selectedTab, SettingsView.general)
            compare(view.title, "General")
        }

        function test_switchTabWithoutATabChangesNothing_data() {
            return [
                { tag: "the number of the accounts tab", post: () => preferences.postSwitchTabWithNumber(SettingsView.accounts) },
                { tag: "the number of the general tab", post: () => preferences.postSwitchTabWithNumber(SettingsView.general) },
                { tag: "a text", post: () => preferences.postSwitchTabWithText("accounts") },
                { tag: "no object", post: () => preferences.postSwitchTabWithoutObject() },
            ]
        }

        function test_switchTabWithoutATabChangesNothing(data) {
            const view = makeView()
            data.post()
            compare(view.selectedTab, SettingsView.general)
            preferences.postSwitchTab(SettingsView.accounts)
            data.post()
            compare(view.selectedTab, SettingsView.accounts)
            compare(view.title, "Accounts")
        }
    }
}
