#include "core/model/ResultItem.hpp"

#include <QUrl>

namespace mirevale {

bool openResultItemUrl(const QString& url, UrlOpener& opener) {
    const QUrl address(url, QUrl::StrictMode);
    if (url.isEmpty() || !address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || address.host().isEmpty())
        return false;
    opener.open(address);
    return true;
}

} // namespace mirevale
