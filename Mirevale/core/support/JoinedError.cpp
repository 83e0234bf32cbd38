#include "core/support/JoinedError.hpp"

#include <QStringList>

namespace mirevale {

JoinedError::JoinedError(std::vector<AnyError> errors)
    : errors_(std::move(errors)) {}

QString JoinedError::description() const {
    QStringList descriptions;
    for (const AnyError& error : errors_)
        descriptions.append(error.description());
    return descriptions.join(QStringLiteral("; "));
}

} // namespace mirevale
