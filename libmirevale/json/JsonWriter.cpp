#include "json/JsonWriter.hpp"

#include "domain/Utf8.hpp"

#include <array>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <utility>

namespace mirevale::json {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

template <class Out> void appendUnicodeEscape(Out& out, unsigned value) {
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

// Where the run of bytes from `at` that are copied as they are ends: at the
// first byte that stops it, or at the end of the text. Most text is plain
// ASCII, so the run is looked for sixteen bytes at a time where the machine can.
std::size_t plainRunEnd(std::string_view text, std::size_t at) {
#ifdef __SSE2__
    const __m128i controlsAndHighBytes = _mm_set1_epi8(0x20);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i less = _mm_set1_epi8('<');
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i ampersand = _mm_set1_epi8('&');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // Compared as signed bytes, every byte from 0x80 up is below 0x20 too.
        __m128i stops = _mm_cmplt_epi8(chunk, controlsAndHighBytes);
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, quote));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, backslash));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, less));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, greater));
        stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, ampersand));
        if (const int mask = _mm_movemask_epi8(stops); mask != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (at < text.size() && !stopsPlainRun[static_cast<unsigned char>(text[at])])
        ++at;
    return at;
}

// Appends `"text"` and the suffix, for text with nothing to escape.
template <class Out>
void appendPlainString(Out& out, std::string_view text, std::string_view suffix) {
    out += '"';
    out.append(text.data(), text.size());
    out += '"';
    out.append(suffix.data(), suffix.size());
}

template <class Out> void appendJsonStringTo(Out& out, std::string_view text) {
    std::size_t at = plainRunEnd(text, 0);
    if (at == text.size()) {
        appendPlainString(out, text, {});
        return;
    }
    out += '"';
    std::size_t plainStart = 0;
    const auto flushPlain = [&](std::size_t upTo) {
        out.append(text.substr(plainStart, upTo - plainStart));
    };
    for (; at < text.size(); at = plainRunEnd(text, at)) {
        const auto byte = static_cast<unsigned char>(text[at]);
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

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    appendJsonStringTo(out, text);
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
    if (plainRunEnd(name, 0) == name.size()) {
        appendPlainString(out_, name, ":");
    } else {
        appendJsonStringTo(out_, name);
        out_ += ':';
    }
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    beforeValue();
    appendJsonStringTo(out_, text);
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
    beforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? std::string_view("true") : std::string_view("false");
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

std::string JsonWriter::take() {
    needsComma_.clear();
    afterKey_ = false;
    return out_.take();
}

TextBuffer JsonWriter::takeBuffer() {
    needsComma_.clear();
    afterKey_ = false;
    return std::exchange(out_, TextBuffer());
}

} // namespace mirevale::json
