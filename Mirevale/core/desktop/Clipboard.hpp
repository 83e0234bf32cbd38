#pragma once

#include <QString>

namespace mirevale {

// The desktop clipboard that results are copied to.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces the clipboard's contents with the text.
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

} // namespace mirevale
