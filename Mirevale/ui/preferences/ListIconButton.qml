import QtQuick
import QtQuick.Controls.Fusion
import Mirevale

// A small borderless button of the list's bar: a symbol in the secondary
// colour, the whole 14-point square clickable.
AbstractButton {
    id: button

    // One of our symbols, as "PlusIcon".
    required property string symbol

    implicitWidth: 14
    implicitHeight: 14
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.Button

    contentItem: SymbolImage {
        name: button.symbol
        color: button.pressed ? Theme.tint(button.palette.windowText, 0.85)
                              : Theme.secondary(button.palette.windowText)
    }
    background: null
}
