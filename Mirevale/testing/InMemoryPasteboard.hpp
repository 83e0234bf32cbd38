#pragma once

#include "core/desktop/Pasteboard.hpp"

namespace mirevale::testing {

// A pasteboard of its own, for tests.
class InMemoryPasteboard final : public Pasteboard {
public:
    void setString(const QString& text) override { text_ = text; }
    QString string() const override { return text_; }

private:
    QString text_;
};

} // namespace mirevale::testing
