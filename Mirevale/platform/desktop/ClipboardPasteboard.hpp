#pragma once

#include "core/desktop/Pasteboard.hpp"

namespace mirevale::platform {

// The desktop's clipboard; needs a QGuiApplication.
class ClipboardPasteboard final : public Pasteboard {
public:
    void setString(const QString& text) override;
    QString string() const override;
};

} // namespace mirevale::platform
