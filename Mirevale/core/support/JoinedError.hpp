#pragma once

#include "core/support/AnyError.hpp"

#include <QString>
#include <vector>

namespace mirevale {

// Several failures of one load that the user is told about together, in order.
class JoinedError {
public:
    explicit JoinedError(std::vector<AnyError> errors);

    const std::vector<AnyError>& errors() const { return errors_; }
    QString description() const;

private:
    std::vector<AnyError> errors_;
};

} // namespace mirevale
