#include "core/results/RepositoryDataLoader.hpp"

namespace mirevale {

RepositoryDataLoader::RepositoryDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI,
                                           std::shared_ptr<ItemCache> cache,
                                           std::shared_ptr<AccountStore> accountStore,
                                           AnyResultItemPinner<Repository> pinner,
                                           std::shared_ptr<TaskQueue> backgroundQueue,
                                           Logger logger)
    : ResultDataLoader(Kind{&MirevaleAPI::getRepositories, cacheLifetime,
                            "fetch repositories from cache", "fetch repositories"},
                       std::move(mirevaleAPI), std::move(cache), std::move(accountStore),
                       std::move(pinner), std::move(backgroundQueue), std::move(logger)) {}

} // namespace mirevale
