#pragma once

#include <QHashFunctions>
#include <QString>

namespace mirevale {

// Why a load ended without asking any provider.
class DataLoaderError {
public:
    enum Value {
        noAccounts, // the account list is empty
    };

    constexpr DataLoaderError(Value value)
        : value_(value) {}
    constexpr operator Value() const { return value_; }

    QString description() const;

private:
    Value value_;
};

inline size_t qHash(DataLoaderError error, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(DataLoaderError::Value(error)), seed);
}

} // namespace mirevale
