#pragma once

#include "core/logging/Log.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/results/ResultDataLoader.hpp"

namespace mirevale {

// Loads the open merge requests of all accounts; a complete list is cached
// for an hour.
class MergeRequestDataLoader final : public ResultDataLoader<MergeRequest> {
public:
    static constexpr std::chrono::seconds cacheLifetime{3600};

    MergeRequestDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI,
                           std::shared_ptr<ItemCache> cache, std::shared_ptr<Fetches> fetches,
                           std::shared_ptr<AccountStore> accountStore,
                           AnyResultItemPinner<MergeRequest> pinner,
                           std::shared_ptr<TaskQueue> backgroundQueue, Logger logger);
};

} // namespace mirevale
