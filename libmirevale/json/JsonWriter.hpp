#pragma once

#include "json/TextBuffer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::json {

// Compact JSON in the exact form callers and providers rely on: keys in the
// order written, "<", ">", "&", U+2028 and U+2029 escaped, each invalid UTF-8
// byte as \ufffd, the forward slash left alone. Writing cannot fail.
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view text);
    JsonWriter& integer(std::int64_t value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    // Makes room for `bytes` of text, so that a long answer grows its buffer once.
    void reserve(std::size_t bytes);

    // How many bytes of text were written so far.
    std::size_t size() const { return out_.view().size(); }
    // The text written so far; the writer is empty afterwards.
    std::string take();
    // The same without a copy.
    TextBuffer takeBuffer();

private:
    void beforeValue();

    TextBuffer out_;
    std::vector<char> needsComma_; // one entry per open container
    bool afterKey_ = false;
};

// Appends `text` as a JSON string literal by the writer's escaping rules.
void appendJsonString(std::string& out, std::string_view text);

} // namespace mirevale::json
