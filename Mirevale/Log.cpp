#include "Log.hpp"

#include "BundleIdentifier.hpp"
#include "platform/JournaldLogSink.hpp"

namespace mirevale {
namespace {

const QString generalCategory = QStringLiteral("general");
const QString searchCategory = QStringLiteral("search");
const QString accountsCategory = QStringLiteral("accounts");
const QString onboardingCategory = QStringLiteral("onboarding");

} // namespace

QString Log::subsystem() {
    return QString::fromLatin1(bundleIdentifier);
}

const std::shared_ptr<platform::LogSink>& Log::systemLog() {
    static const std::shared_ptr<platform::LogSink> sink =
        std::make_shared<platform::JournaldLogSink>();
    return sink;
}

const platform::Logger& Log::general() {
    static const platform::Logger logger(subsystem(), generalCategory, systemLog());
    return logger;
}

const platform::Logger& Log::search() {
    static const platform::Logger logger(subsystem(), searchCategory, systemLog());
    return logger;
}

const platform::Logger& Log::accounts() {
    static const platform::Logger logger(subsystem(), accountsCategory, systemLog());
    return logger;
}

const platform::Logger& Log::onboarding() {
    static const platform::Logger logger(subsystem(), onboardingCategory, systemLog());
    return logger;
}

platform::Logger Log::general(std::shared_ptr<platform::LogSink> sink) {
    return platform::Logger(subsystem(), generalCategory, std::move(sink));
}

platform::Logger Log::search(std::shared_ptr<platform::LogSink> sink) {
    return platform::Logger(subsystem(), searchCategory, std::move(sink));
}

platform::Logger Log::accounts(std::shared_ptr<platform::LogSink> sink) {
    return platform::Logger(subsystem(), accountsCategory, std::move(sink));
}

platform::Logger Log::onboarding(std::shared_ptr<platform::LogSink> sink) {
    return platform::Logger(subsystem(), onboardingCategory, std::move(sink));
}

} // namespace mirevale
