#include "app/MirevaleApp.hpp"

#include "core/support/ApplicationId.hpp"

#include <QIcon>
#include <QMetaObject>

namespace mirevale::app {

void MirevaleApp::configure(QApplication& application, const QString& version) {
    application.setApplicationName(name);
    application.setApplicationVersion(version);
    application.setDesktopFileName(QString::fromLatin1(applicationId));
    application.setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Mirevale/assets/AppIcon.svg")));
    // A tray application: closing onboarding, preferences or About never ends it.
    application.setQuitOnLastWindowClosed(false);
}

void MirevaleApp::terminate() {
    // Out of the event loop with exit code 0; aboutToQuit lets the delegate log.
    QCoreApplication::exit(0);
}

MirevaleApp::MirevaleApp(AppParts& parts, QStringList arguments, QObject* parent)
    : QObject(parent)
    , appDelegate_(std::make_unique<AppDelegate>(parts, std::move(arguments)))
    , accountStore_(parts.services().accountStore.resolve()) {
    QMetaObject::invokeMethod(appDelegate_.get(), &AppDelegate::applicationDidFinishLaunching,
                              Qt::QueuedConnection);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, appDelegate_.get(),
            &AppDelegate::applicationWillTerminate);
}

MirevaleApp::~MirevaleApp() = default;

} // namespace mirevale::app
