#pragma once

#include <QString>

namespace mirevale {

// A JSON document that does not have the expected form. The text names the
// place and the rule that failed, never a value: the documents hold tokens.
class DecodingError {
public:
    DecodingError(QString path, QString reason);

    // Where in the document, as "data.repositories[2].name"; empty for the whole document.
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    QString description() const;

    bool operator==(const DecodingError&) const = default;

private:
    QString path_;
    QString reason_;
};

} // namespace mirevale
