#include "core/results/MergeRequestDataLoader.hpp"

namespace mirevale {

MergeRequestDataLoader::MergeRequestDataLoader(std::shared_ptr<MirevaleAPI> mirevaleAPI,
                                               std::shared_ptr<ItemCache> cache,
                                               std::shared_ptr<AccountStore> accountStore,
                                               AnyResultItemPinner<MergeRequest> pinner,
                                               std::shared_ptr<TaskQueue> backgroundQueue,
                                               Logger logger)
    : ResultDataLoader(Kind{&MirevaleAPI::getMergeRequests, cacheLifetime,
                            "fetch merge requests from cache", "fetch merge requests"},
                       std::move(mirevaleAPI), std::move(cache), std::move(accountStore),
                       std::move(pinner), std::move(backgroundQueue), std::move(logger)) {}

} // namespace mirevale
