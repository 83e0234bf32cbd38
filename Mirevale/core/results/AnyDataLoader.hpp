#pragma once

#include "core/results/ResultItemDataLoader.hpp"

#include <QString>
#include <functional>
#include <memory>

namespace mirevale {

// Any loader of one item kind; it keeps the loader it wraps alive.
template <ResultItem Item> class AnyDataLoader {
public:
    template <ResultItemDataLoader Loader>
    requires std::same_as<typename Loader::Item, Item>
    explicit AnyDataLoader(std::shared_ptr<Loader> loader)
        : _load([loader](bool reloadCache) { return loader->load(reloadCache); }) {}

    LoadPublisher<Item> load(bool reloadCache) const { return _load(reloadCache); }

    // The name logs give a load: "AnyDataLoader<Repository>".
    static QString typeName() {
        QString kind = Item::itemKind();
        if (!kind.isEmpty())
            kind[0] = kind[0].toUpper();
        return QStringLiteral("AnyDataLoader<%1>").arg(kind);
    }

private:
    std::function<LoadPublisher<Item>(bool)> _load;
};

} // namespace mirevale
