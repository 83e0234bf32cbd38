#pragma once

#include <functional>

namespace mirevale {

// What start-up needs of the first-run onboarding: it hands control back by
// running the completion, at once when the user agreed on an earlier launch,
// or later, once the onboarding window closed after the agreement. Main thread only.
class Onboarding {
public:
    virtual ~Onboarding() = default;

    // Called once per launch.
    virtual void start(std::function<void()> completion) = 0;
};

} // namespace mirevale
