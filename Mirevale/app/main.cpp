#include "app/CompositionRoot.hpp"
#include "core/BundleIdentifier.hpp"
#include "core/Log.hpp"
#include "platform/ClipboardPasteboard.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/DesktopHotKeyService.hpp"
#include "platform/DesktopUrlOpener.hpp"
#include "platform/HeapSlack.hpp"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    mirevale::platform::keepHeapSlack(mirevale::platform::RefreshHeapSlack);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirevale"));
    QApplication::setDesktopFileName(QString::fromLatin1(mirevale::bundleIdentifier));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Mirevale/assets/AppIcon.svg")));
    // A tray application: closing a window never ends it; the menu's Quit does.
    QApplication::setQuitOnLastWindowClosed(false);
    auto facilities = mirevale::platform::desktopFacilities();
    auto hotKeys =
        mirevale::platform::desktopHotKeyService(mirevale::Log::general(facilities.logSink));
    mirevale::app::CompositionRoot root(
        std::move(facilities), std::move(hotKeys),
        {std::make_shared<mirevale::platform::DesktopUrlOpener>(),
         std::make_shared<mirevale::platform::ClipboardPasteboard>()});
    return QApplication::exec();
}
