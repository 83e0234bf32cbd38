import QtQuick
import Mirevale

// The onboarding window's content: the step the model is on. The last step
// shows nothing and hides the window, which ends the onboarding.
FocusScope {
    id: root

    required property OnboardingViewModel model
    required property HideWindowAction hideWindow
    required property ShortcutRecorderModel shortcutRecorder

    implicitWidth: 468
    implicitHeight: 220
    focus: true

    Loader {
        id: step
        anchors {
            fill: parent
            leftMargin: 25
            rightMargin: 25
            topMargin: 25
            bottomMargin: 15
        }
        focus: true
        sourceComponent: root.model.state === OnboardingState.hotkey ? hotkeyStep
                       : root.model.state === OnboardingState.finished ? finishedStep
                       : eulaStep
    }

    Component {
        id: eulaStep
        OnboardingEULAView {
            model: root.model
            hideWindow: root.hideWindow
        }
    }

    Component {
        id: hotkeyStep
        OnboardingHotkeyView {
            model: root.model
            shortcutRecorder: root.shortcutRecorder
        }
    }

    Component {
        id: finishedStep
        Item {
            Component.onCompleted: root.hideWindow.callAsFunction()
        }
    }
}
