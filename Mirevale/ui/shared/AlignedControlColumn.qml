import QtQuick
import QtQuick.Layouts

// A form whose AlignedControlRows line up their controls in one column.
ColumnLayout {
    id: column

    // The widest label of the rows: their controls start after it.
    readonly property real controlAlignment: {
        let widest = 0
        for (let i = 0; i < children.length; ++i) {
            const width = children[i].labelImplicitWidth
            if (width !== undefined)
                widest = Math.max(widest, width)
        }
        return widest
    }
}
