#pragma once

#include <functional>
#include <utility>

namespace mirevale {

// Hides the window that shows a view (the search panel): the window layer
// makes one over its window, held weakly, so calling it after the window is
// gone does nothing. A default-made action hides nothing.
class HideWindowAction {
public:
    HideWindowAction() = default;
    explicit HideWindowAction(std::function<void()> hide)
        : hide_(std::move(hide)) {}

    void operator()() const {
        if (hide_)
            hide_();
    }

private:
    std::function<void()> hide_;
};

} // namespace mirevale
