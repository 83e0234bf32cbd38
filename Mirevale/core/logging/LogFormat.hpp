#pragma once

#include "core/logging/LogArgument.hpp"

#include <QString>
#include <QStringView>
#include <span>

namespace mirevale {

// Renders a message in the system log's format with privacy marks:
// "%{public}s" shows its value, "%{private}s" and an unmarked "%s" are written
// "<private>", "%{bool,public}d" shows a Boolean as true or false, "%%" is a
// percent sign. Placeholders without a value read "<missing>"; values without
// a placeholder are dropped. Rendering never fails.
class LogFormat {
public:
    static inline const QString privateValue = QStringLiteral("<private>");
    static inline const QString missingValue = QStringLiteral("<missing>");

    static QString render(QStringView format, std::span<const LogArgument> arguments);
};

} // namespace mirevale
