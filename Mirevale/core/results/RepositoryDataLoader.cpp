#include "core/results/RepositoryDataLoader.hpp"

namespace mirevale {

RepositoryDataLoader::RepositoryDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI,
                                           std::shared_ptr<ItemCache> cache,
                                           std::shared_ptr<Fetches> fetches,
                                           std::shared_ptr<AccountStore> accountStore,
                                           AnyResultItemPinner<Repository> pinner,
                                           std::shared_ptr<TaskQueue> backgroundQueue,
                                           Logger logger)
    : ResultDataLoader(
          Kind{&MirevaleAPI::getRepositories, cacheLifetime, "fetch repositories from cache",
               "fetch repositories", "join the fetch of repositories under way",
               "fetch repositories again after the fetch under way",
               "stop the fetch of repositories for a replaced account list",
               "skip the fetch of repositories for a replaced account list"},
          std::move(mirevaleAPI), std::move(cache), std::move(fetches), std::move(accountStore),
          std::move(pinner), std::move(backgroundQueue), std::move(logger)) {}

} // namespace mirevale
