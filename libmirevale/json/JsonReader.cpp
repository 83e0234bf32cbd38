#include "json/JsonReader.hpp"

#include "domain/Utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <rapidjson/reader.h>

namespace mirevale::json {

namespace {

// A copy of the text with a NUL after it and sixteen bytes more, read and
// decoded in place.
class PaddedCopy : public rapidjson::InsituStringStream {
public:
    explicit PaddedCopy(char* text)
        : rapidjson::InsituStringStream(text) {}
};

} // namespace

} // namespace mirevale::json

namespace rapidjson {

// Lets the parser keep the position in a register, as for its own streams.
template <> struct StreamTraits<mirevale::json::PaddedCopy> {
    enum { copyOptimization = 1 };
};

#ifdef RAPIDJSON_SSE2
template <> inline void SkipWhitespace(mirevale::json::PaddedCopy& is) {
    is.src_ = const_cast<char*>(SkipWhitespace_SIMD(is.src_));
}

// RapidJSON 1.1.0's own scan of a string's plain run lets the control bytes
// 0x1A..0x1F through (it compares with 0x19) and steps byte by byte up to an
// aligned address; the padding lets this one load sixteen bytes anywhere up
// to the NUL, where it stops at the latest.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    mirevale::json::PaddedCopy& is, mirevale::json::PaddedCopy& /*the same stream*/) {
    char* from = is.src_;
    char* to = is.dst_;
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    for (;;) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
            _mm_cmpeq_epi8(_mm_max_epu8(block, control), control));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        if (mask != 0) {
            const int length = std::countr_zero(mask);
            if (from != to)
                for (int i = 0; i < length; ++i)
                    to[i] = from[i];
            from += length;
            to += length;
            break;
        }
        // Decoded text lags behind the text read, so the block can go whole.
        if (from != to)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
        from += 16;
        to += 16;
    }
    is.src_ = from;
    is.dst_ = to;
}
#endif

} // namespace rapidjson

namespace mirevale::json {

namespace {

using domain::Error;

// Reads a text of known length, which may hold NUL bytes, and notes whether
// the parser looked past its end: a fault after that is input cut short.
class TextStream {
public:
    using Ch = char;

    explicit TextStream(std::string_view text)
        : begin_(text.data())
        , current_(text.data())
        , end_(text.data() + text.size()) {}

    Ch Peek() {
        if (current_ == end_) {
            reachedEnd_ = true;
            return '\0';
        }
        return *current_;
    }
    Ch Take() {
        if (current_ == end_) {
            reachedEnd_ = true;
            return '\0';
        }
        return *current_++;
    }
    std::size_t Tell() const { return static_cast<std::size_t>(current_ - begin_); }
    bool reachedEnd() const { return reachedEnd_; }

    // Only for writing streams; never called when reading.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch*) { return 0; }

private:
    const char* begin_;
    const char* current_;
    const char* end_;
    bool reachedEnd_ = false;
};

// Passes the parser's events on to the document, bounding the nesting and
// refusing text that escapes name half a surrogate pair.
template <class Stream> class BoundedBuilder {
public:
    BoundedBuilder(rapidjson::Document& document, Stream& stream, bool checkSurrogates)
        : document_(document)
        , stream_(stream)
        , checkSurrogates_(checkSurrogates) {}

    bool Null() { return document_.Null(); }
    bool Bool(bool value) { return document_.Bool(value); }
    bool Int(int value) { return document_.Int(value); }
    bool Uint(unsigned value) { return document_.Uint(value); }
    bool Int64(std::int64_t value) { return document_.Int64(value); }
    bool Uint64(std::uint64_t value) { return document_.Uint64(value); }
    bool Double(double value) { return document_.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return document_.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return wholeCodePoints(text, length) && document_.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return wholeCodePoints(text, length) && document_.Key(text, length, copy);
    }
    bool StartObject() { return open() && document_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) {
        --depth_;
        return document_.EndObject(members);
    }
    bool StartArray() { return open() && document_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth_;
        return document_.EndArray(elements);
    }

    const std::optional<Error>& failure() const { return failure_; }

private:
    bool open() {
        if (depth_ >= MaxJsonDepth)
            return fail("json: nesting deeper than " + std::to_string(MaxJsonDepth) + " levels");
        ++depth_;
        return true;
    }

    // The input is valid UTF-8 by now, so an encoded surrogate (ED A0..BF)
    // can only come from a lone "\uDC00".."\uDFFF" escape.
    bool wholeCodePoints(const char* text, std::size_t length) {
        if (!checkSurrogates_)
            return true;
        const char* end = text + length;
        for (const char* at = text;
             (at = static_cast<const char*>(std::memchr(at, '\xED', end - at))) != nullptr; ++at)
            if (at + 1 < end && static_cast<unsigned char>(at[1]) >= 0xA0)
                return fail("json: syntax error at byte offset " + std::to_string(stream_.Tell()));
        return true;
    }

    bool fail(std::string message) {
        if (!failure_)
            failure_ = Error(std::move(message));
        return false;
    }

    rapidjson::Document& document_;
    Stream& stream_;
    bool checkSurrogates_;
    std::size_t depth_ = 0;
    std::optional<Error> failure_;
};

// Whether the text escapes a low surrogate ("\\uDC00".."\\uDFFF") anywhere,
// alone or in a pair; only then need the strings be checked one by one.
bool escapesLowSurrogate(std::string_view text) {
    for (std::size_t at = text.find('\\'); at != std::string_view::npos;
         at = text.find('\\', at + 2)) {
        if (text.size() - at < 6)
            break;
        const char* escape = text.data() + at + 1;
        if (escape[0] == 'u' && (escape[1] == 'd' || escape[1] == 'D') &&
            std::strchr("cdefCDEF", escape[2]) != nullptr && escape[2] != '\0')
            return true;
    }
    return false;
}

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whole-text input allows nothing but white space after the value.
std::optional<Error> trailingText(std::string_view text, std::size_t at) {
    while (at < text.size() && isJsonSpace(text[at]))
        ++at;
    if (at < text.size())
        return Error("json: syntax error at byte offset " + std::to_string(at + 1));
    return std::nullopt;
}

// Both readers stop after the first value, the rest being checked here for
// whole-text input. The careful one is iterative, so that no nesting costs it
// stack; the fast one recurses, but no deeper than the builder allows.
constexpr unsigned CarefulFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;
constexpr unsigned InPlaceFlags = rapidjson::kParseInsituFlag | rapidjson::kParseStopWhenDoneFlag;

struct Outcome {
    rapidjson::ParseResult result;
    std::optional<Error> failure;
};

template <unsigned flags, class Stream>
Outcome parse(rapidjson::Document& document, Stream& stream, bool lowSurrogates) {
    Outcome outcome;
    auto generate = [&](rapidjson::Document& target) {
        BoundedBuilder<Stream> builder(target, stream, lowSurrogates);
        rapidjson::Reader reader;
        outcome.result = reader.Parse<flags>(stream, builder);
        outcome.failure = builder.failure();
        return !outcome.result.IsError();
    };
    document.Populate(generate);
    return outcome;
}

// A tree takes about as many bytes as the text of a provider's answer; the
// pool grows in chunks of this size when it does not.
std::unique_ptr<JsonDocument::Storage> newStorage(std::size_t textSize) {
    constexpr std::size_t smallest = 1024;
    constexpr std::size_t largest = std::size_t(1) << 20;
    return std::make_unique<JsonDocument::Storage>(std::clamp(textSize, smallest, largest));
}

// After the copy's end: its terminating NUL and room for the aligned
// sixteen-byte loads that look for it.
constexpr std::size_t CopyPadding = 1 + 16;

// Reads a text without NUL bytes from a terminated copy whose strings are
// decoded in place, scanning sixteen bytes at a time. Gives nothing for a
// faulty text, which the careful reader then reads again to describe.
std::unique_ptr<JsonDocument::Storage> readInPlace(std::string_view text, JsonInput input,
                                                   bool lowSurrogates) {
    auto storage = newStorage(text.size());
    storage->text = std::make_unique_for_overwrite<char[]>(text.size() + CopyPadding);
    char* const copy = storage->text.get();
    std::memcpy(copy, text.data(), text.size());
    std::memset(copy + text.size(), 0, CopyPadding);
    PaddedCopy stream(copy);
    const Outcome outcome = parse<InPlaceFlags>(storage->document, stream, lowSurrogates);
    if (outcome.failure || outcome.result.IsError())
        return nullptr;
    if (input == JsonInput::WholeText && trailingText(text, stream.Tell()))
        return nullptr;
    return storage;
}

// Reads any text, NUL bytes included, and describes its faults.
domain::Expected<JsonDocument> readCarefully(std::string_view text, JsonInput input,
                                             bool lowSurrogates) {
    auto storage = newStorage(text.size());
    TextStream stream(text);
    const Outcome outcome = parse<CarefulFlags>(storage->document, stream, lowSurrogates);
    if (outcome.failure)
        return *outcome.failure;
    if (outcome.result.IsError()) {
        // Positions count from one, as in "the n-th byte".
        if (stream.reachedEnd())
            return Error("json: unexpected end of input");
        return Error("json: syntax error at byte offset " +
                     std::to_string(outcome.result.Offset() + 1));
    }
    if (input == JsonInput::WholeText)
        if (auto trailing = trailingText(text, stream.Tell()))
            return *trailing;
    return JsonDocument(std::move(storage));
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

const char* Json::kindName() const {
    if (is_null())
        return "null";
    if (value_->IsBool())
        return "bool";
    if (value_->IsString())
        return "string";
    if (value_->IsArray())
        return "array";
    if (value_->IsObject())
        return "object";
    if (value_->IsNumber())
        return "number";
    return "value";
}

domain::Expected<JsonDocument> readJson(std::string_view text, JsonInput input) {
    std::string sanitized;
    if (!domain::isValidUtf8(text)) {
        sanitized = domain::toValidUtf8(text);
        text = sanitized;
    }
    const bool lowSurrogates = escapesLowSurrogate(text);
    // RapidJSON's fast streams end at the first NUL byte; a text holding one
    // goes the careful way, as does any text the fast way finds at fault.
    if (!text.empty() && std::memchr(text.data(), '\0', text.size()) == nullptr)
        if (auto storage = readInPlace(text, input, lowSurrogates))
            return JsonDocument(std::move(storage));
    return readCarefully(text, input, lowSurrogates);
}

bool keyMatches(std::string_view key, std::string_view field) {
    if (key.size() != field.size())
        return false;
    // Keys mostly come spelled as asked for.
    if (key == field)
        return true;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (lower(key[i]) != lower(field[i]))
            return false;
    return true;
}
domain::Error typeError(const Json& value, std::string_view field, std::string_view type) {
    return Error("json: cannot read " + std::string(value.kindName()) + " into field \"" +
                 std::string(field) + "\" of type " + std::string(type));
}

domain::Status readString(const Json& value, std::string_view field, std::string& out) {
    if (value.is_null())
        return {};
    if (!value.is_string())
        return typeError(value, field, "string");
    const std::string_view text = value.string();
    // Building a string afresh costs less than growing one by assignment.
    if (out.capacity() < text.size())
        out = std::string(text);
    else
        out.assign(text);
    return {};
}

domain::Status readBool(const Json& value, std::string_view field, bool& out) {
    if (value.is_null())
        return {};
    if (!value.is_boolean())
        return typeError(value, field, "bool");
    out = value.boolean();
    return {};
}

domain::Status readInt(const Json& value, std::string_view field, std::int64_t& out) {
    if (value.is_null())
        return {};
    // Integers written without fraction or exponent only, and only those that fit.
    if (value.is_number_integer() && value.raw()->IsInt64()) {
        out = value.int64();
        return {};
    }
    return typeError(value, field, "integer");
}

} // namespace mirevale::json
