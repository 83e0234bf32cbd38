#pragma once

#include "core/ServiceContainer.hpp"

namespace mirevale::app {

// The one place that builds the application's objects and wires them. It is
// made after the application object and before any view, and kept to exit;
// views reach services through it, never through a global.
class CompositionRoot {
public:
    explicit CompositionRoot(ServiceContainer::Facilities facilities);
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    ServiceContainer& services() { return services_; }

private:
    ServiceContainer services_;
};

} // namespace mirevale::app
