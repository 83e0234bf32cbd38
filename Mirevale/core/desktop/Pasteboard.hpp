#pragma once

#include <QString>

namespace mirevale {

// The general pasteboard (the clipboard).
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Replaces the pasteboard's contents with the text.
    virtual void setString(const QString& text) = 0;
    virtual QString string() const = 0;
};

} // namespace mirevale
