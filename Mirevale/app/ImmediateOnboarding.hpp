#pragma once

#include "core/Onboarding.hpp"

namespace mirevale::app {

// Hands control back at once, as onboarding does on every launch after the
// first: start-up's stand-in until the onboarding window is built.
class ImmediateOnboarding final : public Onboarding {
public:
    void start(std::function<void()> completion) override { completion(); }
};

} // namespace mirevale::app
