pragma Singleton
import QtQuick

// The sizes and tints that several views share. A tint is a colour of the
// desktop's palette made partly transparent, so it follows the theme.
QtObject {
    // The search panel; its window (SearchPanel) is made at this size too.
    readonly property int panelWidth: 680
    readonly property int panelHeight: 450
    // The panel's tab bar and each of its tabs.
    readonly property int tabBarHeight: 27
    // The side of the square the search bar's icons and the help's key caps fill.
    readonly property int accessorySize: 21
    // Captions and help links: a little smaller than the text around them.
    readonly property real captionPointSize: Qt.application.font.pointSize > 0
                                             ? Qt.application.font.pointSize * 0.85 : 8

    // The palette the panel's views draw with.
    readonly property SystemPalette systemPalette: SystemPalette {
        colorGroup: SystemPalette.Active
    }

    // The colour with the given opacity.
    function tint(color, opacity) {
        return Qt.rgba(color.r, color.g, color.b, opacity)
    }
    // Secondary text and symbols, in the text colour given.
    function secondary(textColor) {
        return tint(textColor, 0.55)
    }

    readonly property color secondaryText: secondary(systemPalette.windowText)
    // What an empty field shows.
    readonly property color placeholderText: tint(systemPalette.windowText, 0.45)
    // The panel lets a little of what lies behind it show through.
    readonly property color panelBackground: tint(systemPalette.window, 0.92)
    // A shade lighter than the panel, so that a popover stands out from it.
    readonly property color popoverBackground: Qt.lighter(systemPalette.window, 1.06)
    readonly property color keyCapFill: tint(systemPalette.base, 0.5)
    readonly property color keyCapBorder: tint(systemPalette.mid, 0.5)
    // A line that sets an area apart, as the accounts list's border.
    readonly property color separator: tint(systemPalette.windowText, 0.2)
    // Whether the desktop's theme is dark: its windows darker than mid grey.
    readonly property bool darkAppearance: systemPalette.window.hslLightness < 0.5
    // A failure's text: red, lighter on a dark window, so that it stands out from either.
    readonly property color errorText: darkAppearance ? "#ff6b6b" : "#d70015"

    // Our pictures in colour that are drawn again for a dark theme, with
    // lighter lines and lettering (as "GithubIcon.dark.svg").
    readonly property var darkVariants: ["BitbucketLogoWide", "GithubIcon", "GithubLogoWide",
                                         "GitlabLogoWide"]
    // The address of one of our pictures by name, its dark variant under a dark theme.
    function asset(name) {
        return "qrc:/qt/qml/Mirevale/assets/" + name
                + (darkAppearance && darkVariants.indexOf(name) >= 0 ? ".dark" : "") + ".svg"
    }

    // The address of one of our symbols drawn in a colour, for an Image
    // (SymbolImageProvider): rows share one drawing.
    function symbolSource(name, color) {
        return "image://symbol/" + name + "/" + color.toString().substring(1)
    }
}
