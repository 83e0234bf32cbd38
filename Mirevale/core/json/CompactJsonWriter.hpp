#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace mirevale {

// Compact JSON (no spaces or line breaks), keys in the order written, "/"
// escaped as "\/" and other characters as the standard JSON writer of the
// original platform writes them; a request and a keychain item are byte for
// byte what the other side has always read. Writing cannot fail.
class CompactJsonWriter {
public:
    CompactJsonWriter& beginObject();
    CompactJsonWriter& endObject();
    CompactJsonWriter& beginArray();
    CompactJsonWriter& endArray();
    CompactJsonWriter& key(const QString& name);
    CompactJsonWriter& string(const QString& text);
    CompactJsonWriter& boolean(bool value);
    CompactJsonWriter& integer(qint64 value);
    CompactJsonWriter& null();

    // The UTF-8 text written so far; the writer is empty afterwards.
    QByteArray take();

    static void appendString(QByteArray& out, const QString& text);

private:
    void beforeValue();

    QByteArray out_;
    std::vector<bool> needsComma_;
    bool afterKey_ = false;
};

} // namespace mirevale
