#pragma once

#include <concepts>

namespace mirevale {

// A result whose pin state can be read and written.
template <class T>
concept Pinnable = requires(T item) {
    { item.pinned } -> std::same_as<bool&>;
};

} // namespace mirevale
