#include "platform/desktop/SystemClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace mirevale::platform {

void SystemClipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace mirevale::platform
