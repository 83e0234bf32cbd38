#pragma once

#include "core/results/ResultItemPinner.hpp"

#include <QList>
#include <functional>

namespace mirevale {

// The pin store of one result kind as every other part uses it, whatever
// store is behind it. Each operation keeps a copy of the wrapped store.
template <class Item>
requires Pinnable<Item> && ResultItem<Item>
class AnyResultItemPinner {
public:
    template <ResultItemPinner P>
    requires std::same_as<typename P::Item, Item>
    explicit AnyResultItemPinner(P pinner)
        : _synchronize(
              [pinner](const QList<Item>& items, ResultListCompleteness completeness) mutable {
                  return pinner.synchronize(items, completeness);
              })
        , _addPin([pinner](const Item& item) mutable { pinner.addPin(item); })
        , _removePin([pinner](const Item& item) mutable { pinner.removePin(item); }) {}

    QList<Item> synchronize(const QList<Item>& items, ResultListCompleteness completeness) const {
        return _synchronize(items, completeness);
    }
    void addPin(const Item& item) const { _addPin(item); }
    void removePin(const Item& item) const { _removePin(item); }

private:
    std::function<QList<Item>(const QList<Item>&, ResultListCompleteness)> _synchronize;
    std::function<void(const Item&)> _addPin;
    std::function<void(const Item&)> _removePin;
};

} // namespace mirevale
