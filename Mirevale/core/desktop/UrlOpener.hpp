#pragma once

#include <QUrl>

namespace mirevale {

// Opens an address with the user's default handler (in practice the browser).
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Whether the desktop accepted the request; callers need not check.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace mirevale
