#include "viewmodels/panel/SearchFieldModel.hpp"

#include "core/events/NotificationName.hpp"
#include "core/events/SearchBarCommand.hpp"
#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeClock.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"

#include <QSignalSpy>
#include <QtTest>

using namespace mirevale;
using namespace std::chrono_literals;

namespace {

// The panel's view model over fakes, with the field's model inside it; time
// moves only when the test says so. Every value the query takes is recorded.
struct Fixture {
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<testing::ManualQueue> mainQueue = std::make_shared<testing::ManualQueue>();
    SearchPanelViewModel panel{
        std::make_shared<UserSettings>(std::make_shared<testing::InMemoryUserDefaults>()), center,
        mainQueue, [clock = clock] { return clock->now(); }, Log::search(logs)};
    SearchFieldModel& field = *panel.field();
    QStringList queries;

    Fixture() {
        QObject::connect(&panel, &SearchPanelViewModel::queryChanged,
                         [this] { queries.append(panel.query()); });
    }
};

} // namespace

class SearchFieldModelTest : public QObject {
    Q_OBJECT

private slots:
    void anEditReachesTheQueryOneTenthOfASecondLater() {
        Fixture f;
        f.field.edit("m");
        QCOMPARE(f.field.text(), QStringLiteral("m"));
        f.mainQueue->advance(99ms);
        QCOMPARE(f.panel.query(), QString());
        f.mainQueue->advance(1ms);
        QCOMPARE(f.panel.query(), QStringLiteral("m"));
        QCOMPARE(SearchFieldModel::queryDelay, 100ms);
    }

    // Edits as (milliseconds after the first, the field's text then): the
    // values the query takes. Each update writes the text of its moment, so an
    // older text never follows a newer one.
    void typingEndsInTheFinalText_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("queries");
        QTest::newRow("a burst") << QList<int>{0, 30, 60} << QStringList{"a", "ab", "abc"}
                                 << QStringList{"abc"};
        QTest::newRow("slow typing") << QList<int>{0, 150, 300} << QStringList{"a", "ab", "abc"}
                                     << QStringList{"a", "ab", "abc"};
        QTest::newRow("a pause in a burst")
            << QList<int>{0, 20, 140, 160} << QStringList{"m", "mi", "mir", "mire"}
            << QStringList{"mi", "mire"};
        QTest::newRow("typed, then erased")
            << QList<int>{0, 40, 80} << QStringList{"x", "", "y"} << QStringList{"y"};
        QTest::newRow("back to the query")
            << QList<int>{0, 10} << QStringList{"a", ""} << QStringList{};
    }

    void typingEndsInTheFinalText() {
        QFETCH(QList<int>, times);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, queries);
        Fixture f;
        for (qsizetype i = 0; i < times.size(); ++i) {
            f.mainQueue->advance(std::chrono::milliseconds(times[i]) - f.mainQueue->now());
            f.field.edit(texts[i]);
        }
        f.mainQueue->runAll();
        QCOMPARE(f.queries, queries);
        QCOMPARE(f.panel.query(), texts.last());
        QCOMPARE(f.field.text(), texts.last());
    }

    void eachEditSchedulesItsOwnUpdate() {
        Fixture f;
        for (const char* text : {"a", "ab", "abc", "abcd"})
            f.field.edit(text);
        QCOMPARE(f.mainQueue->pendingCount(), std::size_t(4));
        QCOMPARE(f.mainQueue->runAll(), std::size_t(4));
    }

    // A pending edit is never overwritten: the field is not told to show the
    // query while its own edit is on the way, whatever else changes.
    void anUnrelatedUpdateWhileAnEditIsPendingLosesNothing() {
        Fixture f;
        QSignalSpy replaced(&f.field, &SearchFieldModel::textReplaced);
        f.field.edit("a");
        f.mainQueue->advance(100ms);
        f.field.edit("ab");
        // What used to rewrite the field: the field told the query again,
        // with the query still the older text.
        f.panel.setQuery("a");
        f.field.setQuery("a");
        QCOMPARE(f.field.text(), QStringLiteral("ab"));
        QCOMPARE(replaced.count(), 0);
        f.mainQueue->runAll();
        QCOMPARE(f.panel.query(), QStringLiteral("ab"));
        QCOMPARE(f.queries, (QStringList{"a", "ab"}));
    }

    // The inactivity reset clears the query: fields show the empty text, and
    // an update still on its way does not bring the old text back.
    void aQueryClearedFromElsewhereReachesTheField() {
        Fixture f;
        QSignalSpy replaced(&f.field, &SearchFieldModel::textReplaced);
        f.field.edit("mire");
        f.mainQueue->runAll();
        QCOMPARE(replaced.count(), 0); // its own update is no news to the field

        f.field.edit("mirev");
        f.panel.setQuery(QString());
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(f.field.text(), QString());
        f.mainQueue->runAll();
        QCOMPARE(f.panel.query(), QString());
        QVERIFY(f.logs->messages().contains("update search field view"));
    }

    // A field made after an edit (the other tab's, within 0.1 s of the last
    // key) starts from that edit, and the update still arrives.
    void theTextOutlivesTheField() {
        Fixture f;
        f.field.edit("pull");
        QCOMPARE(f.panel.query(), QString());
        QCOMPARE(f.panel.field()->text(), QStringLiteral("pull"));
        f.mainQueue->runAll();
        QCOMPARE(f.panel.query(), QStringLiteral("pull"));
    }

    // The panel appears: the field is told to take the focus, after the
    // inactivity reset has cleared the query.
    void appearingAsksForTheFocusAfterTheReset() {
        Fixture f;
        f.field.edit("old");
        f.mainQueue->runAll();
        f.center->post(NotificationName::searchPanelDidDisappear);
        f.clock->advance(300s);
        QString textWhenAsked = "never asked";
        QObject::connect(&f.field, &SearchFieldModel::focusRequested,
                         [&] { textWhenAsked = f.field.text(); });
        f.logs->clear();
        f.center->post(NotificationName::searchPanelDidAppear);
        QCOMPARE(textWhenAsked, QString());
        QVERIFY(f.logs->messages().contains("search panel did appear, reset focus on field"));
    }

    // A key press: what it posts, what it logs, and whether the field still
    // gets it. Objects are the command itself, never an int or a text.
    void keysPostTheirNotifications_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QStringList>("logged");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << false << true
                              << "SearchBar.performCommand moveDown:"
                              << QStringList{"invoked field command: moveDown:"};
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << true << true
                                << "SearchBar.performCommand cancelOperation:"
                                << QStringList{"invoked field command: cancelOperation:"};
        QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << false << true << "SearchBar.pin"
                                << QStringList{"invoked field command: pin"};
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << false << true << "SearchBar.refresh"
                                << QStringList{"invoked field command: refresh"};
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << false << true
                                << "SearchBar.copyWhenTextNotSelected"
                                << QStringList{"invoked field command: copy"};
        QTest::newRow("Ctrl+C, text selected")
            << int(Qt::Key_C) << ctrl << true << false << ""
            << QStringList{"invoked field command: copy",
                           "text is selected, fallback to default copy behaviour..."};
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << false << false << "" << QStringList{};
        QTest::newRow("a") << int(Qt::Key_A) << 0 << false << false << "" << QStringList{};
    }

    void keysPostTheirNotifications() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, hasSelection);
        QFETCH(bool, taken);
        QFETCH(QString, posted);
        QFETCH(QStringList, logged);
        Fixture f;
        QStringList seen;
        std::vector<NotificationCenter::Observation> observations;
        for (const QString& name :
             {NotificationName::searchBarPerformCommand, NotificationName::searchBarPin,
              NotificationName::searchBarRefresh,
              NotificationName::searchBarCopyWhenTextNotSelected}) {
            observations.push_back(f.center->addObserver(name, [&](const Notification& n) {
                const auto* command = n.objectAs<SearchBarCommand>();
                seen.append(command ? n.name + " " + selectorName(*command) : n.name);
            }));
        }
        f.logs->clear();

        QCOMPARE(f.field.keyPressed(key, modifiers, 0, hasSelection), taken);
        QCOMPARE(seen, posted.isEmpty() ? QStringList{} : QStringList{posted});
        QCOMPARE(f.logs->messages(), logged);
        for (const LogEntry& entry : f.logs->entries())
            QCOMPARE(entry.category, QStringLiteral("search"));
    }
};

QTEST_GUILESS_MAIN(SearchFieldModelTest)
#include "SearchFieldModelTest.moc"
