#pragma once

#include "platform/desktop/DesktopSession.hpp"

#include <QByteArray>
#include <vector>

namespace mirevale::platform {

// The process's arguments for the application object, with the window
// platform the session chooses added ("-platform xcb"). An argument rather
// than QT_QPA_PLATFORM, so that the programs the application opens choose
// their own. Lives at least as long as the application object, which keeps
// the count by reference.
class ApplicationArguments {
public:
    ApplicationArguments(const DesktopSession& session, int argc, char** argv);

    int& count() { return count_; }
    char** values() { return pointers_.data(); }

private:
    std::vector<QByteArray> added_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

} // namespace mirevale::platform
