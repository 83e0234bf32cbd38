#include "core/model/ResultItem.hpp"

namespace mirevale {

std::optional<QUrl> resultItemWebAddress(const QString& url) {
    if (url.isEmpty() || url.size() > maxResultItemUrlLength)
        return std::nullopt;
    QUrl address(url, QUrl::StrictMode);
    if (!address.isValid())
        return std::nullopt;
    const QString scheme = address.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || address.host().isEmpty() ||
        !address.userInfo().isEmpty())
        return std::nullopt;
    return address;
}

bool openResultItemUrl(const QString& url, UrlOpener& opener) {
    const auto address = resultItemWebAddress(url);
    if (!address)
        return false;
    opener.open(*address);
    return true;
}

} // namespace mirevale
