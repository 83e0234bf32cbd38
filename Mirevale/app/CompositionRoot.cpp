#include "app/CompositionRoot.hpp"

namespace mirevale::app {

CompositionRoot::CompositionRoot(ServiceContainer::Facilities facilities,
                                 std::unique_ptr<HotKeyService> hotKeys)
    : services_(std::move(facilities))
    , globalShortcuts_(std::make_unique<GlobalShortcuts>(
          services_.userDefaults.resolve(), std::move(hotKeys), services_.generalLogger())) {}

} // namespace mirevale::app
