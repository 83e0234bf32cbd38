import QtQuick
import Mirevale

// The one text field that drives the panel. Its text reaches the panel's query
// 0.1 s after each edit (the field model keeps it on the way, so a tab switch
// loses nothing); Tab, Shift+Tab, Up, Down, Return and Escape, and Ctrl with
// the keys where P, R and C sit, become the panel's commands and never edit
// the text. Every showing of the panel ends with the field focused and its
// whole text selected. It has no frame and no focus ring: the bar around it
// is the frame.
TextInput {
    id: field
    objectName: "searchField"

    required property SearchFieldModel model
    // Shown while the field is empty.
    property string placeholderText: "Search"

    // While the field shows a text that did not come from the user.
    property bool replacingText: false

    Accessible.name: qsTr("Search")
    selectByMouse: true
    clip: true
    color: Theme.systemPalette.windowText
    selectionColor: Theme.systemPalette.highlight
    selectedTextColor: Theme.systemPalette.highlightedText
    horizontalAlignment: TextInput.AlignLeft
    verticalAlignment: TextInput.AlignVCenter

    Component.onCompleted: {
        model.fieldCreated()
        showText(model.text)
        takeFocus()
    }

    onTextChanged: if (!replacingText) model.edit(text)

    // Before the field sees the key: a key that stands for a command is
    // posted and goes no further.
    Keys.onPressed: event => {
        // Native scan codes are key positions (X11 key codes) only on Linux.
        const scanCode = Qt.platform.os === "linux" ? event.nativeScanCode : 0
        if (field.model.keyPressed(event.key, event.modifiers, scanCode,
                                   field.selectedText.length > 0))
            event.accepted = true
    }

    function showText(newText) {
        if (text === newText)
            return
        replacingText = true
        text = newText
        replacingText = false
    }

    function takeFocus() {
        forceActiveFocus()
        selectAll()
    }

    Connections {
        target: field.model
        function onTextReplaced() { field.showText(field.model.text) }
        function onFocusRequested() { field.takeFocus() }
    }

    Text {
        anchors.fill: parent
        leftPadding: field.leftPadding
        rightPadding: field.rightPadding
        topPadding: field.topPadding
        bottomPadding: field.bottomPadding
        visible: field.text.length === 0 && field.preeditText.length === 0
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: Theme.placeholderText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
