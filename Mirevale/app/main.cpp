#include "app/CompositionRoot.hpp"
#include "app/MirevaleApp.hpp"
#include "core/logging/Log.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/process/HeapSlack.hpp"
#include "platform/process/TerminationSignals.hpp"
#include "platform/shortcuts/DesktopHotKeyService.hpp"
#include "ui/engine/ViewEngine.hpp"

#include <QApplication>

int main(int argc, char* argv[]) {
    using namespace mirevale;
    platform::keepHeapSlack(platform::RefreshHeapSlack);
    ui::ViewEngine::chooseRenderer();
    // The tray and the About window are widgets.
    QApplication application(argc, argv);
    app::MirevaleApp::configure(application, QStringLiteral(MIREVALE_VERSION));
    // A logout, `kill` or Ctrl-C quits as the menu does.
    platform::TerminationSignals terminationSignals([](int) { app::MirevaleApp::terminate(); });

    auto facilities = platform::desktopFacilities();
    auto hotKeys = platform::desktopHotKeyService(Log::general(facilities.logSink));
    app::CompositionRoot root(std::move(facilities), std::move(hotKeys));
    app::MirevaleApp mirevale(root, QCoreApplication::arguments());
    return QApplication::exec();
}
