#include "ui/shared/SymbolImage.hpp"

#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>

namespace mirevale::ui {

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

QString SymbolImage::path(const QString& name) {
    return QStringLiteral(":/qt/qml/Mirevale/assets/%1.svg").arg(name);
}

QImage SymbolImage::draw(const QString& name, QSize pixels, const QColor& color) {
    QImageReader reader(path(name));
    reader.setScaledSize(pixels);
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    return image;
}

void SymbolImage::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    naturalSize_ = QImageReader(path(name_)).size();
    if (!naturalSize_.isValid())
        qWarning("no symbol named %s", qPrintable(name_));
    setImplicitSize(naturalSize_.width(), naturalSize_.height());
    painted_ = {};
    update();
    emit nameChanged();
}

void SymbolImage::setColor(const QColor& color) {
    if (color == color_)
        return;
    color_ = color;
    painted_ = {};
    update();
    emit colorChanged();
}

void SymbolImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        painted_ = {};
}

void SymbolImage::paint(QPainter* painter) {
    if (!naturalSize_.isValid() || width() <= 0 || height() <= 0)
        return;
    const QSizeF fitted = QSizeF(naturalSize_).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (fitted * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (painted_.size() != pixels) {
        // Drawn at the device size, so the drawing stays sharp.
        QImage image = draw(name_, pixels, color_);
        image.setDevicePixelRatio(ratio);
        painted_ = std::move(image);
    }
    painter->drawImage(target, painted_);
}

} // namespace mirevale::ui
