#pragma once

#include <QQuickImageProvider>

namespace mirevale::ui {

// Our symbols for Image items, in a colour of the view's choosing:
// "image://symbol/<name>/<colour>", the colour as hexadecimal digits without
// "#" (Theme.symbolSource makes the address). Qt Quick keeps each drawing by
// its address and size, so the rows of a list share theirs: a row stays a
// plain Image where a SymbolImage would draw its own at each new row.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace mirevale::ui
