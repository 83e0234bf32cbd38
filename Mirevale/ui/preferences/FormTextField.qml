import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// One labelled text field of a sign-in form: "URL:" beside the field, the
// fields of a form lined up in one column. A secure field masks what is typed.
AlignedControlRow {
    id: row

    // The field's name, as "URL"; the field speaks it, the visible label adds a colon.
    required property string title
    property string placeholder
    property string text
    property bool secure: false
    // Whether the field has the keyboard focus when the form opens.
    property bool initialFocus: false

    // The user changed the text.
    signal edited(string text)

    Layout.fillWidth: true
    fillsWidth: true

    label: Label {
        text: qsTr("%1:").arg(row.title)
        textFormat: Text.PlainText
        Accessible.ignored: true
    }
    control: TextField {
        objectName: row.title
        focus: row.initialFocus
        text: row.text
        placeholderText: row.placeholder
        echoMode: row.secure ? TextInput.Password : TextInput.Normal
        inputMethodHints: row.secure ? Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                     : Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        selectByMouse: true
        Accessible.name: row.title
        // Qt hides the Accessible.name of a masked field; a screen reader
        // gets this instead (MaskedTextAccessible).
        readonly property string accessibleName: row.title
        onTextEdited: row.edited(text)
    }
}
