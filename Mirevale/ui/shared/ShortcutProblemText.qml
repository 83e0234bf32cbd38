import QtQuick
import QtQuick.Controls
import Mirevale

// Why the shortcut of a recorder does not work, or why the combination just
// pressed was refused, in one sentence under the recorder; nothing when all
// is well.
Label {
    required property ShortcutRecorderModel model

    objectName: "shortcutProblem"

    visible: text !== ""
    text: model.problemText
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pointSize: Theme.captionPointSize

    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
