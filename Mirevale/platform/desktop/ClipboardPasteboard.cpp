#include "platform/desktop/ClipboardPasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace mirevale::platform {

void ClipboardPasteboard::setString(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString ClipboardPasteboard::string() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace mirevale::platform
