import QtQuick
import QtTest
import Mirevale

Item {
    id: scene
    width: 320
    height: 120

    // Somewhere else to put the keyboard focus.
    TextInput {
        id: elsewhere
        y: 80
        width: 100
        height: 20
    }

    TestCase {
        id: testCase
        name: "ShortcutRecorder"
        when: windowShown

        // The recorder with the sentence under it, as the views place them.
        Component {
            id: recorderComponent
            Column {
                ShortcutRecorder {
                    model: onboardingFixture.recorder
                }
                ShortcutProblemText {
                    width: 300
                    model: onboardingFixture.recorder
                }
            }
        }

        function init() {
            onboardingFixture.reset()
        }

        function child(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = child(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function make() {
            const recorder = createTemporaryObject(recorderComponent, scene)
            const record = child(recorder, "recordButton")
            const clear = child(recorder, "clearButton")
            const problem = child(recorder, "shortcutProblem")
            verify(record && clear && problem)
            return { recorder, record, clear, problem }
        }

        function test_aClickRecordsTheNextKeyPressWithAModifier() {
            const { record } = make()
            compare(record.text, "Record shortcut")
            mouseClick(record)
            verify(onboardingFixture.recorder.recording)
            compare(record.text, "Press shortcut")
            keyClick(Qt.Key_Space, Qt.ControlModifier | Qt.ShiftModifier)
            verify(!onboardingFixture.recorder.recording)
            compare(onboardingFixture.storedShortcut(), '{"carbonKeyCode":49,"carbonModifiers":4608}')
            compare(record.text, "Ctrl+Shift+Space")
        }

        function test_escapeCancelsAndKeepsTheStoredShortcut() {
            onboardingFixture.storeShortcut()
            const { record } = make()
            compare(record.text, "Ctrl+Shift+Space")
            mouseClick(record)
            verify(onboardingFixture.recorder.recording)
            keyClick(Qt.Key_Escape)
            verify(!onboardingFixture.recorder.recording)
            compare(record.text, "Ctrl+Shift+Space")
            compare(onboardingFixture.storedShortcut(), '{"carbonKeyCode":49,"carbonModifiers":4608}')
        }

        function test_aKeyWithoutAModifierIsRefused() {
            const { record, problem } = make()
            verify(!problem.visible)
            mouseClick(record)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Space)
            verify(onboardingFixture.recorder.recording)
            compare(onboardingFixture.storedShortcut(), undefined)
            verify(problem.visible)
            compare(problem.text, "Space would take that key from every program: use Ctrl, Alt or Super with it")
            compare(problem.Accessible.name, problem.text)
            // The next press with a modifier is still taken.
            keyClick(Qt.Key_A, Qt.AltModifier)
            verify(!onboardingFixture.recorder.recording)
            compare(record.text, "Alt+A")
            verify(!problem.visible)
        }

        // Shift alone types capitals: such a combination would take the
        // letter from every program.
        function test_shiftAloneIsRefusedWithTheReason() {
            const { record, problem } = make()
            mouseClick(record)
            keyClick(Qt.Key_A, Qt.ShiftModifier)
            verify(onboardingFixture.recorder.recording)
            compare(onboardingFixture.storedShortcut(), undefined)
            compare(record.text, "Press shortcut")
            compare(problem.text, "Shift+A would take that key from every program: use Ctrl, Alt or Super with it")
            keyClick(Qt.Key_A, Qt.ShiftModifier | Qt.ControlModifier)
            compare(record.text, "Ctrl+Shift+A")
            verify(!problem.visible)
        }

        // A combination another program holds is shown as stored, with why it
        // does not work; the stored value stays.
        function test_aCombinationHeldElsewhereSaysSo() {
            onboardingFixture.holdShortcutElsewhere()
            const { record, problem } = make()
            mouseClick(record)
            keyClick(Qt.Key_Space, Qt.ControlModifier | Qt.ShiftModifier)
            verify(!onboardingFixture.recorder.recording)
            compare(onboardingFixture.storedShortcut(), '{"carbonKeyCode":49,"carbonModifiers":4608}')
            compare(record.text, "Ctrl+Shift+Space")
            verify(problem.visible)
            compare(problem.text, "Ctrl+Shift+Space is used by another program")
            // Recording again hides it while the keys are awaited.
            mouseClick(record)
            verify(!problem.visible)
            keyClick(Qt.Key_Escape)
            compare(problem.text, "Ctrl+Shift+Space is used by another program")
        }

        function test_keysThatWouldMoveTheFocusAreRecorded() {
            const { record } = make()
            mouseClick(record)
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            compare(record.text, "Ctrl+Tab")
            verify(record.activeFocus)
        }

        function test_losingTheFocusCancels() {
            const { record } = make()
            mouseClick(record)
            verify(onboardingFixture.recorder.recording)
            elsewhere.forceActiveFocus()
            verify(!onboardingFixture.recorder.recording)
            keyClick(Qt.Key_B, Qt.ControlModifier)
            compare(onboardingFixture.storedShortcut(), undefined)
        }

        function test_theClearButtonStoresNoShortcut() {
            const { record, clear } = make()
            verify(!clear.visible)
            onboardingFixture.storeShortcut()
            verify(clear.visible)
            mouseClick(clear)
            compare(onboardingFixture.storedShortcut(), false)
            verify(!onboardingFixture.recorder.hasShortcut)
            verify(!clear.visible)
            compare(record.text, "Record shortcut")
        }

        function test_bothButtonsHaveAccessibleNames() {
            const { record, clear } = make()
            compare(record.Accessible.name, "Record shortcut")
            compare(clear.Accessible.name, "Clear shortcut")
        }
    }
}
