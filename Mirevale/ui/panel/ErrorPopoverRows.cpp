#include "ui/panel/ErrorPopoverRows.hpp"

#include <QVariantMap>

namespace mirevale::ui {

QList<ErrorPopoverRows::Row> ErrorPopoverRows::of(const QStringList& texts) {
    QList<Row> rows;
    rows.reserve(texts.size());
    for (const QString& text : texts)
        rows.append({text, text != texts.constLast()});
    return rows;
}

QVariantList ErrorPopoverRows::rows(const QStringList& texts) {
    QVariantList rows;
    for (const Row& row : of(texts))
        rows.append(QVariantMap{{QStringLiteral("text"), row.text},
                                {QStringLiteral("divider"), row.divider}});
    return rows;
}

} // namespace mirevale::ui
