#include "core/logging/Log.hpp"

#include "core/support/ApplicationId.hpp"

namespace mirevale {
namespace {

const QString generalCategory = QStringLiteral("general");
const QString searchCategory = QStringLiteral("search");
const QString accountsCategory = QStringLiteral("accounts");
const QString onboardingCategory = QStringLiteral("onboarding");

} // namespace

QString Log::subsystem() {
    return QString::fromLatin1(applicationId);
}

Logger Log::general(std::shared_ptr<LogSink> sink) {
    return Logger(subsystem(), generalCategory, std::move(sink));
}

Logger Log::search(std::shared_ptr<LogSink> sink) {
    return Logger(subsystem(), searchCategory, std::move(sink));
}

Logger Log::accounts(std::shared_ptr<LogSink> sink) {
    return Logger(subsystem(), accountsCategory, std::move(sink));
}

Logger Log::onboarding(std::shared_ptr<LogSink> sink) {
    return Logger(subsystem(), onboardingCategory, std::move(sink));
}

} // namespace mirevale
