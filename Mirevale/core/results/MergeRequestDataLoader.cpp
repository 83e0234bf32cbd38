#include "core/results/MergeRequestDataLoader.hpp"

namespace mirevale {

MergeRequestDataLoader::MergeRequestDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI,
                                               std::shared_ptr<ItemCache> cache,
                                               std::shared_ptr<Fetches> fetches,
                                               std::shared_ptr<AccountStore> accountStore,
                                               AnyResultItemPinner<MergeRequest> pinner,
                                               std::shared_ptr<TaskQueue> backgroundQueue,
                                               Logger logger)
    : ResultDataLoader(
          Kind{&MirevaleAPI::getMergeRequests, cacheLifetime, "fetch merge requests from cache",
               "fetch merge requests", "join the fetch of merge requests under way",
               "fetch merge requests again after the fetch under way",
               "stop the fetch of merge requests for a replaced account list",
               "skip the fetch of merge requests for a replaced account list"},
          std::move(mirevaleAPI), std::move(cache), std::move(fetches), std::move(accountStore),
          std::move(pinner), std::move(backgroundQueue), std::move(logger)) {}

} // namespace mirevale
