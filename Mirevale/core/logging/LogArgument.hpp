#pragma once

#include <QLatin1StringView>
#include <QString>
#include <concepts>
#include <string>
#include <string_view>
#include <variant>

namespace mirevale {

// One value for a placeholder of a log message.
class LogArgument {
public:
    using Value = std::variant<QString, qint64, quint64, double, bool>;

    LogArgument(QString text)
        : value_(std::move(text)) {}
    LogArgument(QLatin1StringView text)
        : value_(QString(text)) {}
    LogArgument(const char* utf8)
        : value_(QString::fromUtf8(utf8)) {}
    LogArgument(std::string_view utf8)
        : value_(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))) {}
    LogArgument(const std::string& utf8)
        : LogArgument(std::string_view(utf8)) {}
    LogArgument(bool flag)
        : value_(flag) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) LogArgument(T number)
        : value_(qint64(number)) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) LogArgument(T number)
        : value_(quint64(number)) {}
    template <std::floating_point T>
    LogArgument(T number)
        : value_(double(number)) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

} // namespace mirevale
