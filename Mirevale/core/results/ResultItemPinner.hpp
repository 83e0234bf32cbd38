#pragma once

#include "core/model/Pinnable.hpp"
#include "core/model/ResultItem.hpp"

#include <QList>
#include <concepts>

namespace mirevale {

// Whether a loaded list holds the items of every account. Only a complete list
// may drop stored pins: the items of an account that failed are missing from a
// partial one, and a network failure must not erase the user's pins.
enum class ResultListCompleteness { complete, partial };

// A store of the pinned results of one kind: marks the pinned items of a
// loaded list and records the user's pin changes.
template <class P>
concept ResultItemPinner = Pinnable<typename P::Item> && ResultItem<typename P::Item> &&
    requires(P pinner, const QList<typename P::Item>& items, const typename P::Item& item,
             ResultListCompleteness completeness) {
    { pinner.synchronize(items, completeness) } -> std::same_as<QList<typename P::Item>>;
    {pinner.addPin(item)};
    {pinner.removePin(item)};
};

} // namespace mirevale
