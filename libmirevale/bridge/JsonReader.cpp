#include "bridge/JsonReader.hpp"

#include "domain/Utf8.hpp"

#include <cstring>
#include <optional>
#include <rapidjson/reader.h>

namespace mirevale::bridge {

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
class BoundedBuilder {
public:
    BoundedBuilder(rapidjson::Document& document, const TextStream& stream, bool checkSurrogates)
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
    const TextStream& stream_;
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
    // Iterative, so that deep nesting costs no stack; stops after the first
    // value, the rest being checked here for whole-text input.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag;
    auto document = std::make_unique<rapidjson::Document>();
    TextStream stream(text);
    const bool lowSurrogates = escapesLowSurrogate(text);
    std::optional<Error> failure;
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document& target) {
        BoundedBuilder builder(target, stream, lowSurrogates);
        rapidjson::Reader reader;
        result = reader.Parse<flags>(stream, builder);
        failure = builder.failure();
        return !result.IsError();
    };
    document->Populate(generate);
    if (failure)
        return *failure;
    if (result.IsError()) {
        // Positions count from one, as in "the n-th byte".
        if (stream.reachedEnd())
            return Error("json: unexpected end of input");
        return Error("json: syntax error at byte offset " + std::to_string(result.Offset() + 1));
    }
    if (input == JsonInput::WholeText) {
        std::size_t at = stream.Tell();
        while (at < text.size() && isJsonSpace(text[at]))
            ++at;
        if (at < text.size())
            return Error("json: syntax error at byte offset " + std::to_string(at + 1));
    }
    return JsonDocument(std::move(document));
}

bool keyMatches(std::string_view key, std::string_view field) {
    if (key.size() != field.size())
        return false;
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
    out.assign(value.string());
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

} // namespace mirevale::bridge
