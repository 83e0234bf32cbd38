#pragma once

#include "core/model/ResultItem.hpp"
#include "core/support/AnyError.hpp"
#include "core/support/OneShotPublisher.hpp"

#include <QList>
#include <concepts>

namespace mirevale {

// What a load delivers: at most one list, then normal completion or an error
// (the whole list; the partial list and then the error; or the error alone).
template <ResultItem Item> using LoadPublisher = OneShotPublisher<QList<Item>, AnyError>;

// A loader of the whole list of one item kind for all accounts. load() may be
// called on any thread and returns at once; nothing is fetched until the
// publisher is subscribed.
template <class Loader>
concept ResultItemDataLoader = ResultItem<typename Loader::Item> &&
    requires(Loader& loader, bool reloadCache) {
    { loader.load(reloadCache) } -> std::same_as<LoadPublisher<typename Loader::Item>>;
};

} // namespace mirevale
