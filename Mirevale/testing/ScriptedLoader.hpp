#pragma once

#include "core/results/ResultItemDataLoader.hpp"
#include "core/support/AnyError.hpp"

#include <QList>
#include <deque>
#include <memory>
#include <optional>

namespace mirevale::testing {

// One load as a test scripts it: the lists it sends, then its end.
template <class Item> struct LoadScript {
    QList<QList<Item>> lists;
    std::optional<AnyError> failure;
};

// A loader that sends exactly what the test scripted, one script per load; a
// load without a script finishes without a list. It records the reload flag
// of every load. The lists are sent when the load is subscribed to, on the
// queue it is subscribed on.
template <class ItemType> class ScriptedLoader {
public:
    using Item = ItemType;

    LoadPublisher<Item> load(bool reloadCache) {
        reloads.append(reloadCache);
        LoadScript<Item> script;
        if (!scripts.empty()) {
            script = scripts.front();
            scripts.pop_front();
        }
        return LoadPublisher<Item>(
            [script](std::shared_ptr<typename LoadPublisher<Item>::Subject> subject) {
                for (const QList<Item>& list : script.lists)
                    subject->send(list);
                if (script.failure)
                    subject->fail(*script.failure);
                else
                    subject->finish();
            });
    }

    std::deque<LoadScript<Item>> scripts;
    QList<bool> reloads;
};

} // namespace mirevale::testing
