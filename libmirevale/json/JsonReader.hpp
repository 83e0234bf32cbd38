#pragma once

#include "domain/Expected.hpp"

#include <cstdint>
#include <memory>
// The build sets RAPIDJSON_SSE2 for all who include RapidJSON alike; one
// translation unit without it would define RapidJSON's inline functions
// differently from the others.
#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#error "RAPIDJSON_SSE2 is missing: link the mirevale_rapidjson target"
#endif
#include <rapidjson/document.h>
#include <string>
#include <string_view>

namespace mirevale::json {

// A read-only view of one value in a `JsonDocument`; a default one is null.
// It is valid only while its document lives.
class Json {
public:
    using Value = rapidjson::Value;

    Json() = default;
    explicit Json(const Value& value)
        : value_(&value) {}

    bool is_null() const { return value_ == nullptr || value_->IsNull(); }
    bool is_object() const { return value_ != nullptr && value_->IsObject(); }
    bool is_array() const { return value_ != nullptr && value_->IsArray(); }
    bool is_string() const { return value_ != nullptr && value_->IsString(); }
    bool is_boolean() const { return value_ != nullptr && value_->IsBool(); }
    bool is_number() const { return value_ != nullptr && value_->IsNumber(); }
    // A number written without fraction or exponent that fits 64 bits.
    bool is_number_integer() const { return is_number() && !value_->IsDouble(); }
    bool is_number_unsigned() const { return is_number_integer() && value_->IsUint64(); }
    bool is_number_float() const { return is_number() && value_->IsDouble(); }

    // The accessors expect the matching kind.
    std::string_view string() const { return {value_->GetString(), value_->GetStringLength()}; }
    bool boolean() const { return value_->GetBool(); }
    std::int64_t int64() const { return value_->GetInt64(); }
    std::uint64_t uint64() const { return value_->GetUint64(); }

    template <class T> T get() const {
        if constexpr (std::is_same_v<T, std::string>)
            return std::string(string());
        else if constexpr (std::is_same_v<T, bool>)
            return boolean();
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return int64();
        else if constexpr (std::is_same_v<T, std::uint64_t>)
            return uint64();
        else
            static_assert(sizeof(T) == 0, "no such JSON kind");
    }

    // The number of elements of an array or members of an object; 0 otherwise.
    std::size_t size() const {
        if (is_array())
            return value_->Size();
        return is_object() ? value_->MemberCount() : 0;
    }

    // A short name of the value's kind for error texts.
    const char* kindName() const;

    const Value* raw() const { return value_; }

private:
    const Value* value_ = nullptr;
};

enum class JsonInput {
    WholeText,  // one value with nothing but white space around it
    FirstValue, // the first value; whatever follows is not read
};

// The tree read from one text; it owns every value its views point into.
class JsonDocument {
public:
    // What a tree is made of: its values come from `pool`, and its strings
    // may point into `text`, a copy of the input decoded in place.
    struct Storage {
        explicit Storage(std::size_t chunkSize)
            : pool(chunkSize)
            , document(rapidjson::kNullType, &pool) {}
        Storage(const Storage&) = delete;
        Storage& operator=(const Storage&) = delete;

        std::unique_ptr<char[]> text;
        rapidjson::MemoryPoolAllocator<> pool;
        rapidjson::Document document;
    };

    JsonDocument() = default;
    explicit JsonDocument(std::unique_ptr<Storage> storage)
        : storage_(std::move(storage)) {}
    Json root() const { return storage_ ? Json(storage_->document) : Json(); }
    operator Json() const { return root(); }

private:
    std::unique_ptr<Storage> storage_;
};

inline constexpr std::size_t MaxJsonDepth = 256;

// Reads JSON into a tree that keeps the order of keys, repeated ones included,
// so that a later duplicate is read over the earlier value. Invalid UTF-8
// reads as U+FFFD. Error texts give the kind of fault and a byte offset,
// never the input itself.
domain::Expected<JsonDocument> readJson(std::string_view text, JsonInput input);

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
    for (const auto& entry : value.raw()->GetObject())
        if (auto failure =
                member(std::string_view(entry.name.GetString(), entry.name.GetStringLength()),
                       Json(entry.value)))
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
    for (const auto& child : value.raw()->GetArray())
        if (auto failure = element(Json(child)))
            return failure;
    return {};
}

} // namespace mirevale::json
