#include "app/AppDelegate.hpp"
#include "app/CompositionRoot.hpp"
#include "app/MirevaleApp.hpp"
#include "core/logging/Log.hpp"
#include "core/support/ApplicationId.hpp"
#include "mirevale/HeapSlack.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/desktop/ApplicationArguments.hpp"
#include "platform/process/SingleInstance.hpp"
#include "platform/process/TerminationSignals.hpp"
#include "platform/shortcuts/DesktopHotKeyService.hpp"
#include "platform/storage/KeychainJobThread.hpp"
#include "ui/engine/ViewEngine.hpp"

#include <QApplication>
#include <QTextStream>

namespace {

// Another copy runs in this session: it shows its search panel, and this one
// ends having changed nothing. The exit status of this start.
int handOver(const mirevale::platform::SingleInstance& instance, const QStringList& arguments) {
    QTextStream err(stderr);
    if (mirevale::app::AppDelegate::shouldResetData(arguments)) {
        err << "Mirevale is already running, so -reset-data changed nothing. Quit Mirevale, "
               "then start it again with -reset-data.\n";
        return 1;
    }
    if (const auto error = instance.activateRunningCopy()) {
        err << "Mirevale is already running but did not answer: " << *error << '\n';
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace mirevale;
    process::keepHeapSlack(process::RefreshHeapSlack);
    // The session decides where the windows go and how the shortcut works.
    const auto session = platform::DesktopSession::fromEnvironment();
    platform::ApplicationArguments arguments(session, argc, argv);
    // The renderer is chosen before the application object exists.
    ui::ViewEngine::chooseRenderer();
    // The tray and the About window are widgets.
    QApplication application(arguments.count(), arguments.values());
    app::MirevaleApp::configure(application, QStringLiteral(MIREVALE_VERSION));

    // Before anything is built: a second copy would save its accounts and
    // pins over this one's.
    platform::SingleInstance instance(QString::fromLatin1(applicationId));
    if (instance.claim() == platform::SingleInstance::Claim::ownedByOther)
        return handOver(instance, QCoreApplication::arguments());

    // A logout, `kill` or Ctrl-C quits as the menu does, also while the
    // keychain waits for an unlock prompt that nobody answers. The keychain's
    // thread is made here, on the main thread, before a signal can ask it.
    platform::KeychainJobThread& keychain = platform::KeychainJobThread::shared();
    platform::TerminationSignals terminationSignals([](int) { app::MirevaleApp::terminate(); },
                                                    [&keychain] { keychain.interrupt(); });

    auto facilities = platform::desktopFacilities();
    auto hotKeys = platform::desktopHotKeyService(session, Log::general(facilities.logSink));
    app::CompositionRoot root(std::move(facilities), std::move(hotKeys));
    app::MirevaleApp mirevale(root, QCoreApplication::arguments());
    // Another start shows the panel, as the menu's "Search" does.
    instance.onActivate(
        [&mirevale] { mirevale.appDelegate().searchPanelController().presentPanel(); });
    return QApplication::exec();
}
