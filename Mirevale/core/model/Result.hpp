#pragma once

#include "core/support/AnyError.hpp"

#include <utility>
#include <variant>

namespace mirevale {

// The outcome of a list call or a load: every account answered (success), some
// failed but items arrived (partial), or nothing usable arrived (failure).
template <class Value, class Error = AnyError> class Result {
public:
    enum class Kind { success, partial, failure };

    static Result success(Value value) { return Result(Success{std::move(value)}); }
    static Result partial(Value value, Error error) {
        return Result(Partial{std::move(value), std::move(error)});
    }
    static Result failure(Error error) { return Result(Failure{std::move(error)}); }

    Kind kind() const { return static_cast<Kind>(state_.index()); }
    bool isSuccess() const { return kind() == Kind::success; }
    bool isPartial() const { return kind() == Kind::partial; }
    bool isFailure() const { return kind() == Kind::failure; }

    // The items of a success or partial result, else null.
    const Value* value() const {
        if (const auto* success = std::get_if<Success>(&state_))
            return &success->value;
        if (const auto* partial = std::get_if<Partial>(&state_))
            return &partial->value;
        return nullptr;
    }
    // The error of a partial result or failure, else null.
    const Error* error() const {
        if (const auto* partial = std::get_if<Partial>(&state_))
            return &partial->error;
        if (const auto* failure = std::get_if<Failure>(&state_))
            return &failure->error;
        return nullptr;
    }

private:
    struct Success {
        Value value;
    };
    struct Partial {
        Value value;
        Error error;
    };
    struct Failure {
        Error error;
    };
    using State = std::variant<Success, Partial, Failure>;
    explicit Result(State state)
        : state_(std::move(state)) {}

    State state_;
};

} // namespace mirevale
