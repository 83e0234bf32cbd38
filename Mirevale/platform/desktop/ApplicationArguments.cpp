#include "platform/desktop/ApplicationArguments.hpp"

#include <algorithm>

namespace mirevale::platform {

ApplicationArguments::ApplicationArguments(const DesktopSession& session, int argc, char** argv)
    : pointers_(argv, argv + argc) {
    const bool platformGiven = std::any_of(pointers_.begin(), pointers_.end(), [](const char* a) {
        const QByteArray argument(a);
        return argument == "-platform" || argument.startsWith("-platform=");
    });
    if (const auto platform = session.windowPlatform(platformGiven)) {
        added_ = {QByteArrayLiteral("-platform"), *platform};
        for (QByteArray& argument : added_)
            pointers_.push_back(argument.data());
    }
    count_ = int(pointers_.size());
    pointers_.push_back(nullptr);
}

} // namespace mirevale::platform
