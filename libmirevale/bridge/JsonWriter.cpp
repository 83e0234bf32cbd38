#include "bridge/JsonWriter.hpp"

#include "domain/Utf8.hpp"

#include <array>
#include <utility>

namespace mirevale::bridge {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

void appendUnicodeEscape(std::string& out, unsigned value) {
    out += "\\u";
    out += hexDigits[(value >> 12) & 0xF];
    out += hexDigits[(value >> 8) & 0xF];
    out += hexDigits[(value >> 4) & 0xF];
    out += hexDigits[value & 0xF];
}

// Bytes that end a run of text copied as it is: those escaped, and the first
// byte of every multi-byte sequence, which is checked on its own.
constexpr auto stopsPlainRun = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        table[byte] = byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\' || byte == '<' ||
                      byte == '>' || byte == '&';
    return table;
}();

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plainStart = 0;
    const auto flushPlain = [&](std::size_t upTo) {
        out.append(text.substr(plainStart, upTo - plainStart));
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (!stopsPlainRun[byte]) {
            // Most text is plain ASCII: find the end of the run in one go.
            do
                ++at;
            while (at < text.size() && !stopsPlainRun[static_cast<unsigned char>(text[at])]);
            continue;
        }
        if (byte >= 0x80) {
            const domain::DecodedRune decoded = domain::decodeRune(text, at);
            if (decoded.valid && decoded.rune != 0x2028 && decoded.rune != 0x2029) {
                at += decoded.size;
                continue;
            }
            flushPlain(at);
            appendUnicodeEscape(out, decoded.valid ? static_cast<unsigned>(decoded.rune) : 0xFFFD);
            at += decoded.size;
            plainStart = at;
            continue;
        }
        flushPlain(at);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            appendUnicodeEscape(out, byte);
            break;
        }
        ++at;
        plainStart = at;
    }
    flushPlain(text.size());
    out += '"';
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!needsComma_.empty()) {
        if (needsComma_.back())
            out_ += ',';
        needsComma_.back() = true;
    }
}

void JsonWriter::reserve(std::size_t bytes) {
    out_.reserve(bytes);
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_ += '{';
    needsComma_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    needsComma_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    out_ += '[';
    needsComma_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    needsComma_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    appendJsonString(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    beforeValue();
    appendJsonString(out_, text);
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
    beforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::elementsOf(std::string_view writtenArray) {
    if (writtenArray.size() <= 2)
        return *this;
    beforeValue();
    out_.append(writtenArray.substr(1, writtenArray.size() - 2));
    return *this;
}

std::string JsonWriter::take() {
    needsComma_.clear();
    afterKey_ = false;
    return std::exchange(out_, {});
}

} // namespace mirevale::bridge
