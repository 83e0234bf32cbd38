#include "platform/PackageManagerUpdater.hpp"

#include "core/Log.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QTest>

using namespace mirevale;
using mirevale::platform::PackageManagerUpdater;

class PackageManagerUpdaterTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnce() {
        auto logs = std::make_shared<testing::CapturingLogSink>();
        PackageManagerUpdater updater(QStringLiteral("1.2.3"), Log::general(logs));
        QVERIFY(!updater.isStarted());
        updater.start();
        updater.start();
        QVERIFY(updater.isStarted());
        QCOMPARE(logs->messages(), QStringList({"updater started (version: 1.2.3)"}));
    }

    // It only tells where updates come from; nothing is fetched or run.
    void checkNamesTheInstalledVersion() {
        auto logs = std::make_shared<testing::CapturingLogSink>();
        PackageManagerUpdater updater(QStringLiteral("1.2.3"), Log::general(logs));
        const QString text = updater.checkForUpdates();
        QVERIFY(text.contains(QStringLiteral("1.2.3")));
        QVERIFY(text.contains(QStringLiteral("package manager")));
        QVERIFY(updater.isStarted());
    }
};

QTEST_GUILESS_MAIN(PackageManagerUpdaterTest)
#include "PackageManagerUpdaterTest.moc"
