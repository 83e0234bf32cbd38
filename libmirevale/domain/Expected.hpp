#pragma once

#include "domain/Error.hpp"
#include "mirevale/Expected.hpp"

#include <optional>

namespace mirevale::domain {

// The library's results fail with its own Error.
template <class T> using Expected = mirevale::Expected<T, Error>;

// The outcome of an operation that gives nothing but may fail.
using Status = std::optional<Error>;

} // namespace mirevale::domain
