#pragma once

#include "domain/Error.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace mirevale::domain {

// A value or the error that prevented it.
template <class T> class Expected {
public:
    Expected(T value)
        : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error)
        : state_(std::in_place_index<1>, std::move(error)) {}

    bool hasValue() const { return state_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Error& error() const { return std::get<1>(state_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> state_;
};

// The outcome of an operation that gives nothing but may fail.
using Status = std::optional<Error>;

} // namespace mirevale::domain
