#include "ui/shared/SymbolImageProvider.hpp"

#include "ui/shared/SymbolImage.hpp"

#include <QImageReader>

namespace mirevale::ui {

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    const QString name = id.left(slash);
    const QColor color(QLatin1Char('#') + id.mid(slash + 1));
    if (slash <= 0 || !color.isValid()) {
        qWarning("no symbol at %s", qPrintable(id));
        return {};
    }
    const QSize natural = QImageReader(SymbolImage::path(name)).size();
    const QSize pixels = requestedSize.isValid() && !requestedSize.isEmpty()
                             ? natural.scaled(requestedSize, Qt::KeepAspectRatio)
                             : natural;
    QImage image = SymbolImage::draw(name, pixels, color);
    if (size)
        *size = image.size();
    return image;
}

} // namespace mirevale::ui
