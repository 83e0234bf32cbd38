#pragma once

#include "core/desktop/UrlOpener.hpp"
#include "core/model/Pinnable.hpp"
#include "core/model/ResultItemSection.hpp"

#include <QString>
#include <QUrl>
#include <concepts>
#include <optional>

namespace mirevale {

// What the search panel needs of a result of either kind: the kind's name
// (the pin store's key suffix), identity, name, address, group and rank within
// the group (lower first), and opening its address (whether it asked the opener).
template <class T>
concept ResultItem = std::equality_comparable<T> && ResultItemSection<typename T::Section> &&
    requires(const T item, UrlOpener& opener) {
    { T::itemKind() } -> std::convertible_to<QString>;
    { item.id } -> std::convertible_to<QString>;
    { item.name } -> std::convertible_to<QString>;
    { item.url } -> std::convertible_to<QString>;
    { item.section() } -> std::same_as<typename T::Section>;
    { item.sortRank() } -> std::convertible_to<int>;
    { item.open(opener) } -> std::same_as<bool>;
};

// The longest result address that is opened or copied: far beyond a real
// result's page (a few hundred characters; GitLab's nested groups may reach a
// few thousand) and at the request-line limit common web servers apply.
inline constexpr qsizetype maxResultItemUrlLength = 8192;

// A result's address as the panel opens and copies it, parsed: only a web
// address, http or https with a host, no user information (a name before an
// "@" can pass for the host) and no longer than maxResultItemUrlLength.
// Anything else, such as a file, a custom scheme, a script, or text with a
// space or a control character, gives nothing, since the address comes from a
// provider's answer.
std::optional<QUrl> resultItemWebAddress(const QString& url);

// Opens a result's web address with the opener; returns whether it asked the opener.
bool openResultItemUrl(const QString& url, UrlOpener& opener);

} // namespace mirevale
