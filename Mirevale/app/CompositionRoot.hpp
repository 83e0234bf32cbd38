#pragma once

#include "core/GlobalShortcuts.hpp"
#include "core/HotKeyService.hpp"
#include "core/ServiceContainer.hpp"

#include <memory>

namespace mirevale::app {

// The one place that builds the application's objects and wires them. It is
// made after the application object and before any view, and kept to exit;
// views reach services through it, never through a global.
class CompositionRoot {
public:
    // `hotKeys` may be null: shortcuts are then kept but never fire.
    CompositionRoot(ServiceContainer::Facilities facilities,
                    std::unique_ptr<HotKeyService> hotKeys);
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    ServiceContainer& services() { return services_; }
    // The global keyboard shortcuts, stored in the user defaults.
    GlobalShortcuts& globalShortcuts() { return *globalShortcuts_; }

private:
    ServiceContainer services_;
    std::unique_ptr<GlobalShortcuts> globalShortcuts_;
};

} // namespace mirevale::app
