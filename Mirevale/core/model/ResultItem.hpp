#pragma once

#include "core/desktop/UrlOpener.hpp"
#include "core/model/Pinnable.hpp"
#include "core/model/ResultItemSection.hpp"

#include <QString>
#include <concepts>

namespace mirevale {

// What the search panel needs of a result of either kind: the kind's name
// (the pin store's key suffix), identity, name, address, group and rank within
// the group (lower first), and opening its address.
template <class T>
concept ResultItem = std::equality_comparable<T> && ResultItemSection<typename T::Section> &&
    requires(const T item, UrlOpener& opener) {
    { T::itemKind() } -> std::convertible_to<QString>;
    { item.id } -> std::convertible_to<QString>;
    { item.name } -> std::convertible_to<QString>;
    { item.url } -> std::convertible_to<QString>;
    { item.section() } -> std::same_as<typename T::Section>;
    { item.sortRank() } -> std::convertible_to<int>;
    {item.open(opener)};
};

// Opens a result's address with the opener, but only a web address: http or
// https with a host. Anything else (a file, a custom scheme, text that does not
// parse) is left alone, since the address comes from a provider's answer.
// Returns whether it asked the opener.
bool openResultItemUrl(const QString& url, UrlOpener& opener);

} // namespace mirevale
