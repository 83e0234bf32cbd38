#pragma once

#include <QString>

// The product's own web pages, which the menu, the About panel and the
// onboarding open.
namespace mirevale::ProductLinks {

inline const QString homePage = QStringLiteral("https://mirevale.app");
inline const QString issueTracker = QStringLiteral("https://github.com/mirevale/mirevale/issues");
inline const QString releases = QStringLiteral("https://github.com/mirevale/mirevale/releases");
inline const QString privacyPolicy = homePage + QStringLiteral("/privacy");
inline const QString licenseAgreement = homePage + QStringLiteral("/eula");

} // namespace mirevale::ProductLinks
