import QtQuick
import Mirevale

// One key cap of the keyboard help: a symbol when the key has one, else its
// text. A one-letter or symbol cap is a 21 x 21 square; a text cap grows to
// fit its text and margins, so "ESC" is wider.
Item {
    id: cap

    // A symbol's name, as "arrow.up"; empty for a text cap.
    property string imageName
    // What a cap without a symbol shows, verbatim.
    property string text

    // Symbols this platform draws as a short word: Command is Ctrl here.
    readonly property var wordSymbols: ({ "command": "Ctrl" })
    readonly property string wordSymbol: wordSymbols[imageName] || ""
    readonly property bool showsImage: imageName !== "" && wordSymbol === ""
    readonly property bool showsText: imageName === ""
    // The key as a screen reader says it: its text, or the symbol's key.
    readonly property var spokenSymbols: ({
        "arrow.up": qsTr("Up arrow"),
        "arrow.down": qsTr("Down arrow"),
        "arrow.right.to.line": qsTr("Tab"),
        "return": qsTr("Return")
    })
    readonly property string spokenText: showsText ? text
                                                   : wordSymbol || spokenSymbols[imageName] || imageName

    implicitWidth: Math.max(Theme.accessorySize, showsImage ? symbol.width : label.implicitWidth)
    implicitHeight: Math.max(Theme.accessorySize,
                             showsImage ? symbol.height : label.implicitHeight)

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Theme.keyCapFill
        // The inner border: one pixel inside the shape.
        border.width: 1
        border.color: Theme.keyCapBorder
    }

    SymbolImage {
        id: symbol
        anchors.centerIn: parent
        visible: cap.showsImage
        name: cap.showsImage ? cap.imageName : ""
        // About the height of the caps' 9-point letters.
        width: 10
        height: 10
        color: Theme.systemPalette.windowText
    }

    Text {
        id: label
        anchors.centerIn: parent
        visible: !cap.showsImage
        text: cap.showsText ? cap.text : cap.wordSymbol
        textFormat: Text.PlainText
        font.pixelSize: 9
        color: Theme.systemPalette.windowText
        // Text caps keep 6 points on either side; a word symbol a little less.
        leftPadding: cap.showsText ? 6 : 4
        rightPadding: leftPadding
    }
}
