#pragma once

#include "domain/Expected.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mirevale::bridge {

using Json = nlohmann::ordered_json;

enum class JsonInput {
    WholeText,  // one value with nothing but white space around it
    FirstValue, // the first value; whatever follows is not read
};

inline constexpr std::size_t MaxJsonDepth = 256;

// Reads JSON into a tree that keeps the order of keys; a later duplicate key
// replaces the earlier value. Invalid UTF-8 reads as U+FFFD. Error texts give
// the kind of fault and a byte offset, never the input itself.
domain::Expected<Json> readJson(std::string_view text, JsonInput input);

// Typed reading with the same rules everywhere: keys are matched without regard
// to letter case, null leaves the target as it was, and a value of another kind
// than the target's fails with a description naming the field.
bool keyMatches(std::string_view key, std::string_view field);
domain::Status readString(const Json& value, std::string_view field, std::string& out);
domain::Status readBool(const Json& value, std::string_view field, bool& out);
domain::Status readInt(const Json& value, std::string_view field, std::int64_t& out);
domain::Error typeError(const Json& value, std::string_view field, std::string_view type);

// Calls `member(key, value)` for each member of an object, in order; stops at
// the first failure. Null is read as an empty object.
template <class F>
domain::Status readObject(const Json& value, std::string_view field, F&& member) {
    if (value.is_null())
        return {};
    if (!value.is_object())
        return typeError(value, field, "object");
    for (const auto& [key, child] : value.items())
        if (auto failure = member(std::string_view(key), child))
            return failure;
    return {};
}

// Calls `element(value)` for each element of an array, in order; stops at the
// first failure. Null is read as an empty array.
template <class F>
domain::Status readArray(const Json& value, std::string_view field, F&& element) {
    if (value.is_null())
        return {};
    if (!value.is_array())
        return typeError(value, field, "array");
    for (const auto& child : value)
        if (auto failure = element(child))
            return failure;
    return {};
}

} // namespace mirevale::bridge
