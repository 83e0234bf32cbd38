import QtQuick
import QtQuick.Controls
import Mirevale

// Stands in for the shortcut recorder control: shows the stored shortcut.
Label {
    required property ShortcutRecorderModel model

    text: model.hasShortcut ? model.shortcutText : "None"
    textFormat: Text.PlainText
}
