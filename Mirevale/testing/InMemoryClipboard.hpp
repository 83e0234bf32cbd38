#pragma once

#include "core/desktop/Clipboard.hpp"

namespace mirevale::testing {

// A clipboard of its own, for tests.
class InMemoryClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { text_ = text; }
    QString text() const override { return text_; }

private:
    QString text_;
};

} // namespace mirevale::testing
