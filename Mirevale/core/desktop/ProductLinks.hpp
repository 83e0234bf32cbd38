#pragma once

#include <QString>

// The product's own web addresses, in one place: the tray menu, the About
// window, onboarding and the updater open them.
namespace mirevale::ProductLinks {

inline const QString homePage = QStringLiteral("https://mirevale.app/");
// Bug reports and feature requests alike.
inline const QString issueTracker = QStringLiteral("https://github.com/mirevale/mirevale/issues");
inline const QString privacyPolicy = QStringLiteral("https://mirevale.app/privacy");
inline const QString licenseAgreement = QStringLiteral("https://mirevale.app/eula");
// New versions come through the package manager; this page lists them.
inline const QString releases = QStringLiteral("https://github.com/mirevale/mirevale/releases");

} // namespace mirevale::ProductLinks
