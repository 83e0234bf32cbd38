import QtQuick
import QtTest

// A test case with the finders every view test uses: the one way a Qt Quick
// test finds an item, by a test of its own, its object name or its accessible
// name.
TestCase {
    when: windowShown

    // Every item under `item` (itself included) that passes `test`, in tree order.
    function findAll(item, test, found) {
        found = found || []
        if (!item)
            return found
        if (test(item))
            found.push(item)
        const children = item.children || []
        for (let i = 0; i < children.length; ++i)
            findAll(children[i], test, found)
        return found
    }

    function findOne(item, test) {
        const found = findAll(item, test)
        return found.length > 0 ? found[0] : null
    }

    function byObjectName(item, name) {
        return findOne(item, candidate => candidate.objectName === name)
    }

    // Visible texts showing exactly this text (no text fields).
    function visibleTexts(item, text) {
        return findAll(item, candidate => candidate.text === text && candidate.visible
                       && candidate.echoMode === undefined && candidate.font !== undefined
                       && isShown(candidate))
    }

    // A visible control by the name it gives desktop accessibility.
    function byAccessibleName(item, name) {
        return findOne(item, candidate => candidate.Accessible.name === name && isShown(candidate))
    }

    // Visible, and so are all its ancestors.
    function isShown(item) {
        for (let it = item; it; it = it.parent) {
            if (!it.visible)
                return false
        }
        return true
    }

    // Types into the item that has the keyboard focus.
    function type(text) {
        for (const c of text)
            keyClick(c)
    }
}
