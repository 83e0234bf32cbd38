#pragma once

#include <functional>

namespace mirevale {

// The handle of a subscription: cancelling it, or letting it go, detaches the
// subscriber and releases its handlers. Work the publisher already started is
// not stopped.
class Cancellable {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel);
    Cancellable(Cancellable&& other) noexcept;
    Cancellable& operator=(Cancellable&& other) noexcept; // cancels what it held
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable();

    void cancel();
    // Whether it still holds a subscription that was not cancelled.
    bool isActive() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

} // namespace mirevale
