#pragma once

#include <QString>
#include <QStringView>
#include <concepts>
#include <optional>

namespace mirevale {

// A group of results: its text (the header) is its raw value, it can be built
// from that text (nothing for an unknown one), and sortOrder() places it,
// lower first.
template <class S>
concept ResultItemSection = std::equality_comparable<S> &&
    requires(const S section, QStringView raw) {
    { section.rawValue() } -> std::convertible_to<QString>;
    { section.sortOrder() } -> std::convertible_to<int>;
    { S::fromRawValue(raw) } -> std::same_as<std::optional<S>>;
};

} // namespace mirevale
