import QtQuick
import QtTest
import Mirevale
import "../../../testing/quick"

// The General tab: its rows, and launch at login as the autostart entry in
// XDG_CONFIG_HOME, which the test points at a folder of its own.
Item {
    id: scene
    width: 700
    height: 440

    ViewTestCase {
        id: testCase
        name: "GeneralSettingsView"

        Component {
            id: viewComponent
            PreferencesView {
            }
        }

        function init() {
            preferences.reset()
        }

        function launchAtLogin(view) {
            return byObjectName(view, "launchAtLogin")
        }

        function test_rowsAndTexts() {
            const view = createTemporaryObject(viewComponent, scene)
            compare(visibleTexts(view, "Hotkey:").length, 1)
            compare(visibleTexts(view, "Global shortcut key to open search panel.").length, 1)
            const toggle = launchAtLogin(view)
            compare(toggle.text, "Launch at login")
            // The recorder, the caption and the switch start in one column, after the label.
            const label = visibleTexts(view, "Hotkey:")[0]
            const recorder = findOne(view, item => item.model !== undefined
                                     && item.model !== null && item.model.shortcutText !== undefined)
            verify(recorder !== null)
            const caption = visibleTexts(view, "Global shortcut key to open search panel.")[0]
            const column = recorder.mapToItem(view, 0, 0).x
            verify(label.mapToItem(view, label.width, 0).x <= column)
            compare(caption.mapToItem(view, 0, 0).x, column)
            compare(toggle.mapToItem(view, 0, 0).x, column)
        }

        function test_theSwitchWritesAndRemovesTheAutostartEntry() {
            const view = createTemporaryObject(viewComponent, scene)
            const toggle = launchAtLogin(view)
            verify(!toggle.checked)
            verify(!preferences.autostartEntryExists())

            mouseClick(toggle)
            verify(toggle.checked)
            verify(preferences.autostartEntryExists())
            compare(preferences.autostartEntryPath(),
                    preferences.configHome() + "/autostart/app.mirevale.Mirevale.desktop")
            const entry = preferences.autostartEntry()
            verify(entry.startsWith("[Desktop Entry]\n"), entry)
            // The executable alone, quoted: never the process's arguments.
            verify(entry.indexOf('\nExec="/opt/Mirevale Test/mirevale"\n') >= 0, entry)

            mouseClick(toggle)
            verify(!toggle.checked)
            verify(!preferences.autostartEntryExists())
        }

        function test_theStateIsReadAgainEachTimeTheTabShows() {
            const view = createTemporaryObject(viewComponent, scene)
            const toggle = launchAtLogin(view)
            verify(!toggle.checked)
            view.switchTab(SettingsView.accounts)
            preferences.writeAutostartEntryElsewhere()
            view.switchTab(SettingsView.general)
            verify(toggle.checked)
            view.switchTab(SettingsView.accounts)
            preferences.removeAutostartEntryElsewhere()
            view.switchTab(SettingsView.general)
            verify(!toggle.checked)
        }

        function test_aFailedWriteShowsTheRealStateAndLogs() {
            const view = createTemporaryObject(viewComponent, scene)
            const toggle = launchAtLogin(view)
            preferences.blockAutostartFolder()
            mouseClick(toggle)
            verify(!toggle.checked)
            verify(!preferences.autostartEntryExists())
            verify(preferences.logsMention("failed to change launch at login"),
                   preferences.logMessages().join("\n"))
        }
    }
}
