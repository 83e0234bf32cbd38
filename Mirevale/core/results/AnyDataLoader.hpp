#pragma once

#include "core/results/ResultItemDataLoader.hpp"

#include <QString>
#include <functional>
#include <memory>
#include <typeinfo>

namespace mirevale {

// Any loader of one item kind; it keeps the loader it wraps alive.
template <ResultItem Item> class AnyDataLoader {
public:
    template <ResultItemDataLoader Loader>
    requires std::same_as<typename Loader::Item, Item>
    explicit AnyDataLoader(std::shared_ptr<Loader> loader)
        : _load([loader](bool reloadCache) { return loader->load(reloadCache); })
        , loader_(loader)
        , loaderType_(&typeid(Loader)) {}

    LoadPublisher<Item> load(bool reloadCache) const { return _load(reloadCache); }

    // The name logs give a load: "AnyDataLoader<Repository>".
    static QString typeName() {
        QString kind = Item::itemKind();
        if (!kind.isEmpty())
            kind[0] = kind[0].toUpper();
        return QStringLiteral("AnyDataLoader<%1>").arg(kind);
    }

    // The wrapped loader when it is a Loader, else null.
    template <class Loader> std::shared_ptr<Loader> loader() const {
        if (*loaderType_ != typeid(Loader))
            return nullptr;
        return std::static_pointer_cast<Loader>(loader_);
    }

private:
    std::function<LoadPublisher<Item>(bool)> _load;
    std::shared_ptr<void> loader_;
    const std::type_info* loaderType_;
};

} // namespace mirevale
