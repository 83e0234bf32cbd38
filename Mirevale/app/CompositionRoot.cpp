#include "app/CompositionRoot.hpp"

namespace mirevale::app {

CompositionRoot::CompositionRoot(ServiceContainer::Facilities facilities)
    : services_(std::move(facilities)) {}

} // namespace mirevale::app
