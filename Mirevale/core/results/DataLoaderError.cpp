#include "core/results/DataLoaderError.hpp"

namespace mirevale {

QString DataLoaderError::description() const {
    switch (value_) {
    case noAccounts:
        return QStringLiteral("no accounts");
    }
    return QStringLiteral("unknown data loader error");
}

} // namespace mirevale
