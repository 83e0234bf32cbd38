#pragma once

#include "core/logging/Log.hpp"
#include "core/model/Repository.hpp"
#include "core/results/ResultDataLoader.hpp"

namespace mirevale {

// Loads the repositories of all accounts; a complete list is cached for a day.
class RepositoryDataLoader final : public ResultDataLoader<Repository> {
public:
    static constexpr std::chrono::seconds cacheLifetime{86400};

    RepositoryDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI, std::shared_ptr<ItemCache> cache,
                         std::shared_ptr<Fetches> fetches,
                         std::shared_ptr<AccountStore> accountStore,
                         AnyResultItemPinner<Repository> pinner,
                         std::shared_ptr<TaskQueue> backgroundQueue, Logger logger);
};

} // namespace mirevale
