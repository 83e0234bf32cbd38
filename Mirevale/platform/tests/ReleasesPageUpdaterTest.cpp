#include "platform/desktop/ReleasesPageUpdater.hpp"

#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/RecordingUrlOpener.hpp"

#include <QTest>

using namespace mirevale;
using mirevale::platform::ReleasesPageUpdater;

namespace {

const QUrl releases(QStringLiteral("https://example.test/releases"));

} // namespace

class ReleasesPageUpdaterTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnce() {
        auto logs = std::make_shared<testing::CapturingLogSink>();
        auto opener = std::make_shared<testing::RecordingUrlOpener>();
        ReleasesPageUpdater updater(QStringLiteral("1.2.3"), releases, opener, Log::general(logs));
        QVERIFY(!updater.isStarted());
        updater.start();
        updater.start();
        QVERIFY(updater.isStarted());
        QCOMPARE(logs->messages(), QStringList({"updater started (version: 1.2.3)"}));
        QVERIFY(opener->opened.isEmpty());
    }

    // Updates come with the package manager: a check only opens the page of
    // the released versions; nothing is fetched or run.
    void checkOpensTheReleasesPage() {
        auto logs = std::make_shared<testing::CapturingLogSink>();
        auto opener = std::make_shared<testing::RecordingUrlOpener>();
        ReleasesPageUpdater updater(QStringLiteral("1.2.3"), releases, opener, Log::general(logs));
        updater.checkForUpdates();
        QCOMPARE(opener->opened, QList<QUrl>{releases});
        QVERIFY(updater.isStarted());
        QCOMPARE(logs->messages(),
                 QStringList({"updater started (version: 1.2.3)", "check for updates"}));
    }
};

QTEST_GUILESS_MAIN(ReleasesPageUpdaterTest)
#include "ReleasesPageUpdaterTest.moc"
