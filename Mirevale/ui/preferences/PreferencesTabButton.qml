import QtQuick
import QtQuick.Controls.Fusion

// One tab of the preferences window: its icon over its title. The window
// decides which tab is selected (checked).
ToolButton {
    display: AbstractButton.TextUnderIcon
    icon.width: 24
    icon.height: 24
    // The drawings are black shapes: they take the text's colour.
    icon.color: palette.buttonText
    checkable: false
    focusPolicy: Qt.NoFocus
    Accessible.role: Accessible.PageTab
    Accessible.selectable: true
    Accessible.selected: checked
}
