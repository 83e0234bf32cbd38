#include "core/shortcuts/ShortcutKeyTable.hpp"

#include <algorithm>
#include <array>

namespace mirevale {

namespace {

// Carbon's kVK_ codes (HIToolbox Events.h) beside the evdev key code plus 8.
constexpr std::array table{
    // letters
    ShortcutKey{0x00, 38, Qt::Key_A, "A", "a"},
    ShortcutKey{0x0B, 56, Qt::Key_B, "B", "b"},
    ShortcutKey{0x08, 54, Qt::Key_C, "C", "c"},
    ShortcutKey{0x02, 40, Qt::Key_D, "D", "d"},
    ShortcutKey{0x0E, 26, Qt::Key_E, "E", "e"},
    ShortcutKey{0x03, 41, Qt::Key_F, "F", "f"},
    ShortcutKey{0x05, 42, Qt::Key_G, "G", "g"},
    ShortcutKey{0x04, 43, Qt::Key_H, "H", "h"},
    ShortcutKey{0x22, 31, Qt::Key_I, "I", "i"},
    ShortcutKey{0x26, 44, Qt::Key_J, "J", "j"},
    ShortcutKey{0x28, 45, Qt::Key_K, "K", "k"},
    ShortcutKey{0x25, 46, Qt::Key_L, "L", "l"},
    ShortcutKey{0x2E, 58, Qt::Key_M, "M", "m"},
    ShortcutKey{0x2D, 57, Qt::Key_N, "N", "n"},
    ShortcutKey{0x1F, 32, Qt::Key_O, "O", "o"},
    ShortcutKey{0x23, 33, Qt::Key_P, "P", "p"},
    ShortcutKey{0x0C, 24, Qt::Key_Q, "Q", "q"},
    ShortcutKey{0x0F, 27, Qt::Key_R, "R", "r"},
    ShortcutKey{0x01, 39, Qt::Key_S, "S", "s"},
    ShortcutKey{0x11, 28, Qt::Key_T, "T", "t"},
    ShortcutKey{0x20, 30, Qt::Key_U, "U", "u"},
    ShortcutKey{0x09, 55, Qt::Key_V, "V", "v"},
    ShortcutKey{0x0D, 25, Qt::Key_W, "W", "w"},
    ShortcutKey{0x07, 53, Qt::Key_X, "X", "x"},
    ShortcutKey{0x10, 29, Qt::Key_Y, "Y", "y"},
    ShortcutKey{0x06, 52, Qt::Key_Z, "Z", "z"},
    // digits
    ShortcutKey{0x1D, 19, Qt::Key_0, "0", "0"},
    ShortcutKey{0x12, 10, Qt::Key_1, "1", "1"},
    ShortcutKey{0x13, 11, Qt::Key_2, "2", "2"},
    ShortcutKey{0x14, 12, Qt::Key_3, "3", "3"},
    ShortcutKey{0x15, 13, Qt::Key_4, "4", "4"},
    ShortcutKey{0x17, 14, Qt::Key_5, "5", "5"},
    ShortcutKey{0x16, 15, Qt::Key_6, "6", "6"},
    ShortcutKey{0x1A, 16, Qt::Key_7, "7", "7"},
    ShortcutKey{0x1C, 17, Qt::Key_8, "8", "8"},
    ShortcutKey{0x19, 18, Qt::Key_9, "9", "9"},
    // punctuation
    ShortcutKey{0x1B, 20, Qt::Key_Minus, "-", "minus"},
    ShortcutKey{0x18, 21, Qt::Key_Equal, "=", "equal"},
    ShortcutKey{0x21, 34, Qt::Key_BracketLeft, "[", "bracketleft"},
    ShortcutKey{0x1E, 35, Qt::Key_BracketRight, "]", "bracketright"},
    ShortcutKey{0x29, 47, Qt::Key_Semicolon, ";", "semicolon"},
    ShortcutKey{0x27, 48, Qt::Key_Apostrophe, "'", "apostrophe"},
    ShortcutKey{0x32, 49, Qt::Key_QuoteLeft, "`", "grave"},
    ShortcutKey{0x2A, 51, Qt::Key_Backslash, "\\", "backslash"},
    ShortcutKey{0x2B, 59, Qt::Key_Comma, ",", "comma"},
    ShortcutKey{0x2F, 60, Qt::Key_Period, ".", "period"},
    ShortcutKey{0x2C, 61, Qt::Key_Slash, "/", "slash"},
    // whitespace and editing
    ShortcutKey{0x31, 65, Qt::Key_Space, "Space", "space"},
    ShortcutKey{0x24, 36, Qt::Key_Return, "Return", "Return"},
    ShortcutKey{0x30, 23, Qt::Key_Tab, "Tab", "Tab"},
    ShortcutKey{0x35, 9, Qt::Key_Escape, "Esc", "Escape"},
    ShortcutKey{0x33, 22, Qt::Key_Backspace, "Backspace", "BackSpace"}, // kVK_Delete
    ShortcutKey{0x75, 119, Qt::Key_Delete, "Del", "Delete"},            // kVK_ForwardDelete
    // function keys
    ShortcutKey{0x7A, 67, Qt::Key_F1, "F1", "F1"},
    ShortcutKey{0x78, 68, Qt::Key_F2, "F2", "F2"},
    ShortcutKey{0x63, 69, Qt::Key_F3, "F3", "F3"},
    ShortcutKey{0x76, 70, Qt::Key_F4, "F4", "F4"},
    ShortcutKey{0x60, 71, Qt::Key_F5, "F5", "F5"},
    ShortcutKey{0x61, 72, Qt::Key_F6, "F6", "F6"},
    ShortcutKey{0x62, 73, Qt::Key_F7, "F7", "F7"},
    ShortcutKey{0x64, 74, Qt::Key_F8, "F8", "F8"},
    ShortcutKey{0x65, 75, Qt::Key_F9, "F9", "F9"},
    ShortcutKey{0x6D, 76, Qt::Key_F10, "F10", "F10"},
    ShortcutKey{0x67, 95, Qt::Key_F11, "F11", "F11"},
    ShortcutKey{0x6F, 96, Qt::Key_F12, "F12", "F12"},
    // navigation
    ShortcutKey{0x7B, 113, Qt::Key_Left, "Left", "Left"},
    ShortcutKey{0x7C, 114, Qt::Key_Right, "Right", "Right"},
    ShortcutKey{0x7E, 111, Qt::Key_Up, "Up", "Up"},
    ShortcutKey{0x7D, 116, Qt::Key_Down, "Down", "Down"},
    ShortcutKey{0x73, 110, Qt::Key_Home, "Home", "Home"},
    ShortcutKey{0x77, 115, Qt::Key_End, "End", "End"},
    ShortcutKey{0x74, 112, Qt::Key_PageUp, "PgUp", "Page_Up"},
    ShortcutKey{0x79, 117, Qt::Key_PageDown, "PgDown", "Page_Down"},
};

struct QtKeyAlias {
    int qtKey;
    int carbonKeyCode;
};

// What Qt reports for a key of the table when Shift is held (US layout).
constexpr std::array shiftedAliases{
    QtKeyAlias{Qt::Key_Backtab, 0x30},     QtKeyAlias{Qt::Key_Exclam, 0x12},
    QtKeyAlias{Qt::Key_At, 0x13},          QtKeyAlias{Qt::Key_NumberSign, 0x14},
    QtKeyAlias{Qt::Key_Dollar, 0x15},      QtKeyAlias{Qt::Key_Percent, 0x17},
    QtKeyAlias{Qt::Key_AsciiCircum, 0x16}, QtKeyAlias{Qt::Key_Ampersand, 0x1A},
    QtKeyAlias{Qt::Key_Asterisk, 0x1C},    QtKeyAlias{Qt::Key_ParenLeft, 0x19},
    QtKeyAlias{Qt::Key_ParenRight, 0x1D},  QtKeyAlias{Qt::Key_Underscore, 0x1B},
    QtKeyAlias{Qt::Key_Plus, 0x18},        QtKeyAlias{Qt::Key_BraceLeft, 0x21},
    QtKeyAlias{Qt::Key_BraceRight, 0x1E},  QtKeyAlias{Qt::Key_Colon, 0x29},
    QtKeyAlias{Qt::Key_QuoteDbl, 0x27},    QtKeyAlias{Qt::Key_AsciiTilde, 0x32},
    QtKeyAlias{Qt::Key_Bar, 0x2A},         QtKeyAlias{Qt::Key_Less, 0x2B},
    QtKeyAlias{Qt::Key_Greater, 0x2F},     QtKeyAlias{Qt::Key_Question, 0x2C},
};

template <class Predicate> std::optional<ShortcutKey> find(Predicate predicate) {
    const auto found = std::find_if(table.begin(), table.end(), predicate);
    if (found == table.end())
        return std::nullopt;
    return *found;
}

} // namespace

std::span<const ShortcutKey> ShortcutKeyTable::keys() {
    return table;
}

std::optional<ShortcutKey> ShortcutKeyTable::fromCarbon(int carbonKeyCode) {
    return find([=](const ShortcutKey& key) { return key.carbonKeyCode == carbonKeyCode; });
}

std::optional<ShortcutKey> ShortcutKeyTable::fromXkbKeyCode(quint32 xkbKeyCode) {
    return find([=](const ShortcutKey& key) { return key.xkbKeyCode == xkbKeyCode; });
}

std::optional<ShortcutKey> ShortcutKeyTable::fromQtKey(int qtKey) {
    if (auto key = find([=](const ShortcutKey& key) { return key.qtKey == qtKey; }))
        return key;
    const auto alias = std::find_if(shiftedAliases.begin(), shiftedAliases.end(),
                                    [=](const QtKeyAlias& alias) { return alias.qtKey == qtKey; });
    if (alias == shiftedAliases.end())
        return std::nullopt;
    return fromCarbon(alias->carbonKeyCode);
}

} // namespace mirevale
