#pragma once

#include "core/desktop/Clipboard.hpp"

namespace mirevale::platform {

// The desktop's clipboard; needs a QGuiApplication.
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

} // namespace mirevale::platform
