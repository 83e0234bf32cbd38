#include "ui/engine/ViewIncubation.hpp"

#include "ui/engine/ViewEngine.hpp"

#include <QtTest>
#include <optional>

using namespace mirevale::ui;

namespace {

// What `done` got: nothing yet, or the view (null when it failed).
struct Outcome {
    std::optional<std::unique_ptr<QQuickItem>> view;
    int calls = 0;

    ViewIncubation::Done done() {
        return [this](std::unique_ptr<QQuickItem> built) {
            ++calls;
            view = std::move(built);
        };
    }
};

const QVariantMap vertical{{QStringLiteral("vertical"), true}};

} // namespace

class ViewIncubationTest : public QObject {
    Q_OBJECT

private slots:
    // Built while the event loop runs, with its initial properties, once.
    void buildsTheViewWhileTheEventLoopRuns() {
        const auto engine = ViewEngine::make();
        Outcome outcome;
        ViewIncubation incubation(*engine, QStringLiteral("shared/Divider"), vertical,
                                  outcome.done());
        QVERIFY(!incubation.isFinished());
        QTRY_VERIFY(incubation.isFinished());
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.view && *outcome.view);
        QCOMPARE((*outcome.view)->property("vertical").toBool(), true);
        incubation.finishNow();
        QCOMPARE(outcome.calls, 1);
    }

    // Whoever needs the view now gets it before finishNow() returns, however
    // far the building has come.
    void finishNowBuildsTheRestAtOnce_data() {
        QTest::addColumn<int>("turns");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a turn") << 1;
        QTest::newRow("after a few turns") << 3;
    }
    void finishNowBuildsTheRestAtOnce() {
        QFETCH(int, turns);
        const auto engine = ViewEngine::make();
        Outcome outcome;
        ViewIncubation incubation(*engine, QStringLiteral("panel/SearchBarHelpIcon"), {},
                                  outcome.done());
        for (int turn = 0; turn < turns && !incubation.isFinished(); ++turn)
            QCoreApplication::processEvents();
        incubation.finishNow();
        QVERIFY(incubation.isFinished());
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.view && *outcome.view);
    }

    void aViewThatCannotBeBuiltGivesNothing() {
        const auto engine = ViewEngine::make();
        Outcome outcome;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("view shared/NoSuchView: .*"));
        ViewIncubation incubation(*engine, QStringLiteral("shared/NoSuchView"), {}, outcome.done());
        QTRY_VERIFY(incubation.isFinished());
        QCOMPARE(outcome.calls, 1);
        QVERIFY(outcome.view && !*outcome.view);
    }

    // Dropped unfinished: `done` never runs, nothing is left behind.
    void droppedBeforeItIsDoneItNeverCallsBack() {
        const auto engine = ViewEngine::make();
        Outcome outcome;
        {
            ViewIncubation incubation(*engine, QStringLiteral("panel/SearchBarHelpIcon"), {},
                                      outcome.done());
            QVERIFY(!incubation.isFinished());
        }
        QTest::qWait(50);
        QCOMPARE(outcome.calls, 0);
    }
};

QTEST_MAIN(ViewIncubationTest)
#include "ViewIncubationTest.moc"
