#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace mirevale::ui {

// One of our drawn symbols (assets/<name>.svg), fitted into the item keeping
// its proportions and painted in one colour, so the views can give it the
// theme's text colours. The drawings are black on transparent; only their
// shape counts.
class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // As "questionmark.circle".
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& name);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // Where the drawing of that name is.
    static QString path(const QString& name);
    // The drawing of that name at that size in pixels, in one colour; a null
    // image when there is no such drawing.
    static QImage draw(const QString& name, QSize pixels, const QColor& color);

signals:
    void nameChanged();
    void colorChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QString name_;
    QColor color_ = Qt::black;
    QSize naturalSize_;
    QImage painted_; // the last drawing, in the colour, at the device size
};

} // namespace mirevale::ui
