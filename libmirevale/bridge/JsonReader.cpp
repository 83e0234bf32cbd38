#include "bridge/JsonReader.hpp"

#include "domain/Utf8.hpp"

#include <vector>

namespace mirevale::bridge {

namespace {

using domain::Error;

// Builds the tree itself so that nesting is bounded and a fault is described
// without quoting what was read.
class TreeBuilder : public nlohmann::json_sax<Json> {
public:
    explicit TreeBuilder(std::size_t inputSize)
        : inputSize_(inputSize) {}

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t&) override { return fail("json: unexpected binary value"); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        pendingKey_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        if (position >= inputSize_)
            return fail("json: unexpected end of input");
        return fail("json: syntax error at byte offset " + std::to_string(position));
    }

    Json takeRoot() { return std::move(root_); }
    const std::optional<Error>& failure() const { return failure_; }

private:
    bool add(Json value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Json& parent = *stack_.back();
        if (parent.is_object())
            parent[pendingKey_] = std::move(value);
        else
            parent.push_back(std::move(value));
        return true;
    }

    bool open(Json container) {
        if (stack_.size() >= MaxJsonDepth)
            return fail("json: nesting deeper than " + std::to_string(MaxJsonDepth) + " levels");
        Json* slot;
        if (stack_.empty()) {
            root_ = std::move(container);
            slot = &root_;
        } else if (stack_.back()->is_object()) {
            Json& parent = *stack_.back();
            parent[pendingKey_] = std::move(container);
            slot = &parent[pendingKey_];
        } else {
            stack_.back()->push_back(std::move(container));
            slot = &stack_.back()->back();
        }
        stack_.push_back(slot);
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    bool fail(std::string message) {
        if (!failure_)
            failure_ = Error(std::move(message));
        return false;
    }

    std::size_t inputSize_;
    Json root_;
    std::vector<Json*> stack_;
    std::string pendingKey_;
    std::optional<Error> failure_;
};

const char* kindName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "bool";
    case Json::value_t::string:
        return "string";
    case Json::value_t::array:
        return "array";
    case Json::value_t::object:
        return "object";
    case Json::value_t::number_float:
        return "number";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "number";
    default:
        return "value";
    }
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

domain::Expected<Json> readJson(std::string_view text, JsonInput input) {
    std::string sanitized;
    if (!domain::isValidUtf8(text)) {
        sanitized = domain::toValidUtf8(text);
        text = sanitized;
    }
    TreeBuilder builder(text.size());
    const bool strict = input == JsonInput::WholeText;
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder,
                                    nlohmann::detail::input_format_t::json, strict);
    if (!ok || builder.failure())
        return builder.failure().value_or(Error("json: unreadable input"));
    return builder.takeRoot();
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
    return Error("json: cannot read " + std::string(kindName(value)) + " into field \"" +
                 std::string(field) + "\" of type " + std::string(type));
}

domain::Status readString(const Json& value, std::string_view field, std::string& out) {
    if (value.is_null())
        return {};
    if (!value.is_string())
        return typeError(value, field, "string");
    out = value.get_ref<const std::string&>();
    return {};
}

domain::Status readBool(const Json& value, std::string_view field, bool& out) {
    if (value.is_null())
        return {};
    if (!value.is_boolean())
        return typeError(value, field, "bool");
    out = value.get<bool>();
    return {};
}

domain::Status readInt(const Json& value, std::string_view field, std::int64_t& out) {
    if (value.is_null())
        return {};
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<std::int64_t>();
        return {};
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(INT64_MAX)) {
            out = static_cast<std::int64_t>(unsignedValue);
            return {};
        }
    }
    return typeError(value, field, "integer");
}

} // namespace mirevale::bridge
