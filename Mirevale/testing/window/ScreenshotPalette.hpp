#pragma once

// The palettes the screenshot programs draw with: the platform's own, light
// under a bare X server, or with "--dark" a dark one as a dark desktop theme
// gives, so that a reviewer sees the windows in both.
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstring>

namespace mirevale::testing {

inline QPalette darkPalette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const char* active,
                                const char* disabled = nullptr) {
        palette.setColor(QPalette::Active, role, QColor(active));
        palette.setColor(QPalette::Inactive, role, QColor(active));
        palette.setColor(QPalette::Disabled, role, QColor(disabled ? disabled : active));
    };
    set(QPalette::Window, "#2b2b2d");
    set(QPalette::WindowText, "#e6e6e6", "#7d7d7d");
    set(QPalette::Base, "#1e1e20");
    set(QPalette::AlternateBase, "#262628");
    set(QPalette::ToolTipBase, "#3a3a3c");
    set(QPalette::ToolTipText, "#e6e6e6");
    set(QPalette::PlaceholderText, "#8c8c8c");
    set(QPalette::Text, "#e6e6e6", "#7d7d7d");
    set(QPalette::Button, "#3a3a3c");
    set(QPalette::ButtonText, "#e6e6e6", "#7d7d7d");
    set(QPalette::BrightText, "#ff6b6b");
    set(QPalette::Light, "#505052");
    set(QPalette::Midlight, "#3f3f41");
    set(QPalette::Mid, "#2f2f31");
    set(QPalette::Dark, "#1a1a1b");
    set(QPalette::Shadow, "#000000");
    set(QPalette::Highlight, "#2f6fd6", "#4a4a4c");
    set(QPalette::HighlightedText, "#ffffff");
    set(QPalette::Link, "#6ea8ff");
    set(QPalette::LinkVisited, "#b58cff");
    return palette;
}

// Takes "--dark" out of the arguments; true when it was there.
inline bool takeDarkOption(int& argc, char** argv) {
    bool dark = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--dark") == 0)
            dark = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return dark;
}

// Before any window is made: what the views' own colours and a window's
// background are drawn with (the desktop's palette).
inline void useDarkPalette() {
    QGuiApplication::setPalette(darkPalette());
}

// Gives an object with a Qt Quick palette (a window, an item, a popup) the
// dark palette's colours.
inline void setDarkColours(QObject& owner) {
    const QPalette dark = darkPalette();
    auto* palette = qvariant_cast<QObject*>(owner.property("palette"));
    if (!palette)
        return;
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const std::pair<const char*, QPalette::ColorGroup> groups[] = {
        {"active", QPalette::Active},
        {"inactive", QPalette::Inactive},
        {"disabled", QPalette::Disabled}};
    for (const auto& [name, group] : groups) {
        QObject* colours = qvariant_cast<QObject*>(palette->property(name));
        for (int i = 0; colours && i < roles.keyCount(); ++i) {
            const auto role = QPalette::ColorRole(roles.value(i));
            if (role == QPalette::NoRole || role >= QPalette::NColorRoles)
                continue;
            QByteArray property = roles.key(i);
            property[0] = char(std::tolower(property[0]));
            colours->setProperty(property, dark.color(group, role));
        }
    }
}

// The controls of Qt Quick Controls take their colours from the platform's
// theme, not from the application's palette: the window gives them the dark
// one, and so do the popups its views have made already, which would keep
// the colours they were made with.
inline void useDarkPalette(QQuickWindow& window) {
    setDarkColours(window);
    for (const QQuickItem* view : window.contentItem()->childItems()) {
        for (QObject* object : view->findChildren<QObject*>()) {
            if (object->inherits("QQuickPopup"))
                setDarkColours(*object);
        }
    }
}

} // namespace mirevale::testing
