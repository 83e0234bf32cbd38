import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Mirevale

// The shortcut step: record the global shortcut now, or later in the preferences.
ColumnLayout {
    id: root

    required property OnboardingViewModel model
    required property ShortcutRecorderModel shortcutRecorder

    spacing: 4

    TitleText {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 6
        text: qsTr("Keyboard shortcut")
    }

    Label {
        Layout.fillWidth: true
        text: qsTr("Please set a global shortcut key, which you will use to open the search panel:")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }

    // Takes the keyboard focus, so that Space starts recording.
    ShortcutRecorder {
        Layout.alignment: Qt.AlignHCenter
        focus: true
        model: root.shortcutRecorder
    }

    ShortcutProblemText {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        model: root.shortcutRecorder
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 2

        CaptionText {
            Layout.alignment: Qt.AlignHCenter
            text: "Recommended: \u2318 \u21E7 \u2423"
        }
        CaptionText {
            Layout.alignment: Qt.AlignHCenter
            text: "You can also do it later on the preferences screen."
        }
    }

    OnboardingFooterControlsView {
        Layout.fillWidth: true
        Layout.fillHeight: true

        Item {
            Layout.fillWidth: true
        }
        Button {
            objectName: "doneButton"
            text: qsTr("Done")
            onClicked: root.model.next()
        }
    }
}
