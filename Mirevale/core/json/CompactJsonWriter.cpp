#include "core/json/CompactJsonWriter.hpp"

#include <utility>

namespace mirevale {

void CompactJsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!needsComma_.empty()) {
        if (needsComma_.back())
            out_.append(',');
        needsComma_.back() = true;
    }
}

CompactJsonWriter& CompactJsonWriter::beginObject() {
    beforeValue();
    out_.append('{');
    needsComma_.push_back(false);
    return *this;
}

CompactJsonWriter& CompactJsonWriter::endObject() {
    out_.append('}');
    needsComma_.pop_back();
    return *this;
}

CompactJsonWriter& CompactJsonWriter::beginArray() {
    beforeValue();
    out_.append('[');
    needsComma_.push_back(false);
    return *this;
}

CompactJsonWriter& CompactJsonWriter::endArray() {
    out_.append(']');
    needsComma_.pop_back();
    return *this;
}

CompactJsonWriter& CompactJsonWriter::key(const QString& name) {
    beforeValue();
    appendString(out_, name);
    out_.append(':');
    afterKey_ = true;
    return *this;
}

CompactJsonWriter& CompactJsonWriter::string(const QString& text) {
    beforeValue();
    appendString(out_, text);
    return *this;
}

CompactJsonWriter& CompactJsonWriter::boolean(bool value) {
    beforeValue();
    out_.append(value ? "true" : "false");
    return *this;
}

CompactJsonWriter& CompactJsonWriter::integer(qint64 value) {
    beforeValue();
    out_.append(QByteArray::number(value));
    return *this;
}

CompactJsonWriter& CompactJsonWriter::null() {
    beforeValue();
    out_.append("null");
    return *this;
}

QByteArray CompactJsonWriter::take() {
    needsComma_.clear();
    afterKey_ = false;
    return std::exchange(out_, QByteArray());
}

void CompactJsonWriter::appendString(QByteArray& out, const QString& text) {
    static constexpr char hex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out.append('"');
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out.append("\\u00");
                out.append(hex[(c >> 4) & 0xF]);
                out.append(hex[c & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

} // namespace mirevale
