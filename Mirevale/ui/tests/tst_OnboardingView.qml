import QtQuick
import QtTest
import Mirevale
import "../../testing/quick"

Item {
    id: scene
    width: 468
    height: 220

    ViewTestCase {
        id: testCase
        name: "OnboardingView"
        when: windowShown

        Component {
            id: viewComponent
            OnboardingView {
                model: onboardingFixture.onboarding
                hideWindow: onboardingFixture.hideWindow
                shortcutRecorder: onboardingFixture.recorder
            }
        }

        function init() {
            onboardingFixture.reset()
            fakes.reset()
        }

        // What the view shows as text, the buttons' titles included.
        function shownTexts(item) {
            return findAll(item, child => child.text !== undefined && child.visible
                                           && child.textFormat !== undefined).map(child => child.text)
        }

        function make() {
            const view = createTemporaryObject(viewComponent, scene)
            verify(view)
            view.forceActiveFocus()
            return view
        }

        // The step's column, whose implicit height is what it needs.
        function stepColumn(view) {
            return findAll(view, child => child.model === onboardingFixture.onboarding
                                          && child.implicitHeight > 0 && child !== view)[0]
        }

        function test_theLicenceStepShowsTheAgreementWithItsLinks() {
            const view = make()
            const texts = shownTexts(view)
            for (const text of ["Welcome to Mirevale!", "By using this application, you agree to the ",
                                "End User License Agreement", " and the ", "Privacy Policy", "Quit"])
                verify(texts.includes(text), text)
            const icons = findAll(view, child => child.source !== undefined && child.status !== undefined
                                                 && String(child.source).endsWith("AppIcon.svg"))
            compare(icons.length, 1)
            compare(icons[0].status, Image.Ready)
            compare(icons[0].width, 64)
            compare(icons[0].height, 64)
        }

        // Qt reads "&" in a button's title as a mnemonic marker and would hide it.
        function test_theAcceptButtonShowsItsAmpersand() {
            const accept = byObjectName(make(), "acceptButton")
            compare(accept.contentItem.text, "Accept & continue")
            compare(accept.contentItem.textFormat, Text.PlainText)
            compare(accept.Accessible.name, "Accept & continue")
        }

        function test_theLinksOpenTheLicenceAndPrivacyPages() {
            const view = make()
            const links = findAll(view, child => child.url !== undefined && child.text !== undefined)
            compare(links.length, 2)
            for (const link of links)
                compare(link.Accessible.role, Accessible.Link)
            mouseClick(links[0])
            mouseClick(links[1])
            compare(fakes.opened(), ["https://mirevale.app/eula", "https://mirevale.app/privacy"])
            compare(onboardingFixture.opened(), [])
        }

        function test_acceptLeadsToTheShortcutStepWhenNoneIsStored() {
            const view = make()
            mouseClick(byObjectName(view, "acceptButton"))
            compare(onboardingFixture.storedAgreement(), true)
            compare(onboardingFixture.onboarding.state, OnboardingState.hotkey)
            verify(onboardingFixture.window.visible)
            const texts = shownTexts(view)
            for (const text of ["Keyboard shortcut",
                                "Please set a global shortcut key, which you will use to open the search panel:",
                                "Record shortcut",
                                "Recommended: \u2318 \u21E7 \u2423",
                                "You can also do it later on the preferences screen.",
                                "Done"])
                verify(texts.includes(text), text)
            verify(!texts.includes("Welcome to Mirevale!"))
        }

        function test_theShortcutStepRecordsTheShortcut() {
            const view = make()
            mouseClick(byObjectName(view, "acceptButton"))
            waitForItemPolished(stepColumn(view))
            // The recorder has the keyboard focus: Space starts recording.
            verify(byObjectName(view, "recordButton").activeFocus)
            keyClick(Qt.Key_Space)
            verify(onboardingFixture.recorder.recording)
            keyClick(Qt.Key_Space, Qt.ControlModifier | Qt.ShiftModifier)
            compare(onboardingFixture.recorder.shortcutText, "Ctrl+Shift+Space")
            compare(onboardingFixture.onboarding.state, OnboardingState.hotkey)
        }

        function test_acceptWithAStoredShortcutFinishesAndHidesTheWindow() {
            onboardingFixture.storeShortcut()
            const view = make()
            mouseClick(byObjectName(view, "acceptButton"))
            compare(onboardingFixture.storedAgreement(), true)
            compare(onboardingFixture.onboarding.state, OnboardingState.finished)
            verify(!onboardingFixture.window.visible)
        }

        function test_doneFinishesAndHidesTheWindow() {
            const view = make()
            mouseClick(byObjectName(view, "acceptButton"))
            waitForItemPolished(stepColumn(view))
            mouseClick(byObjectName(view, "doneButton"))
            compare(onboardingFixture.onboarding.state, OnboardingState.finished)
            verify(!onboardingFixture.window.visible)
            compare(onboardingFixture.storedShortcut(), undefined)
        }

        function test_quitHidesTheWindowWithoutAgreeing() {
            const view = make()
            mouseClick(byObjectName(view, "quitButton"))
            verify(!onboardingFixture.window.visible)
            compare(onboardingFixture.storedAgreement(), undefined)
            compare(onboardingFixture.onboarding.state, OnboardingState.eulaAgreement)
        }

        // Each step fits the fixed window inside its margins.
        function test_eachStepFitsTheWindow() {
            const view = make()
            compare(view.width, 468)
            compare(view.height, 220)
            const eula = stepColumn(view)
            verify(eula.implicitHeight <= 220 - 25 - 15, eula.implicitHeight)
            verify(eula.implicitWidth <= 468 - 2 * 25, eula.implicitWidth)
            mouseClick(byObjectName(view, "acceptButton"))
            const hotkey = stepColumn(view)
            verify(hotkey !== eula)
            verify(hotkey.implicitHeight <= 220 - 25 - 15, hotkey.implicitHeight)
        }
    }
}
