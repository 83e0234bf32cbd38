#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace mirevale::ui {

// The rows of the error popover: each error text in order, and whether a
// divider follows it. A row has none when its text is the same as the last
// row's, so the last row never has one, and neither has an earlier row that
// repeats the last text.
class ErrorPopoverRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Row {
        QString text;
        bool divider = false;
        bool operator==(const Row&) const = default;
    };

    static QList<Row> of(const QStringList& texts);

    // For QML: a list of {text, divider}.
    Q_INVOKABLE static QVariantList rows(const QStringList& texts);
};

} // namespace mirevale::ui
