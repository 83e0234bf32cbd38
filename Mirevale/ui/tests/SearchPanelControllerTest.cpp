#include "ui/panel/SearchPanelController.hpp"

#include "core/events/NotificationName.hpp"
#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;

namespace {

// A window whose focus the test hands out, as the window system would.
class FakePanelWindow final : public PanelWindow {
public:
    void setDelegate(PanelWindowDelegate* d) override { delegate = d; }
    bool isVisible() const override { return visible; }
    QSize size() const override { return QSize(680, 450); }
    void setPosition(QPoint p) override {
        position = p;
        calls.append(QStringLiteral("setPosition"));
    }
    void hide() override {
        calls.append(QStringLiteral("hide"));
        visible = false;
        resignKey(); // a hidden window loses the focus at once
    }
    void clearFocus() override { calls.append(QStringLiteral("clearFocus")); }
    void showAndFocus() override {
        calls.append(QStringLiteral("showAndFocus"));
        visible = true;
    }
    void installContent() override { calls.append(QStringLiteral("installContent")); }

    // The window system grants the focus to the shown window.
    void becomeKey() {
        QVERIFY(visible);
        if (key)
            return;
        key = true;
        if (delegate)
            delegate->windowDidBecomeKey();
    }
    // Another window took the focus.
    void resignKey() {
        if (!key)
            return;
        key = false;
        if (delegate)
            delegate->windowDidResignKey();
    }

    PanelWindowDelegate* delegate = nullptr;
    bool visible = false;
    bool key = false;
    QPoint position;
    QStringList calls;
};

class FakeScreenLocator final : public ScreenLocator {
public:
    std::optional<QRect> screenUnderMouse() const override { return screen; }
    std::optional<QRect> screen = QRect(0, 0, 1920, 1080);
};

struct Fixture {
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    FakePanelWindow* window = nullptr;
    FakeScreenLocator* screens = nullptr;
    std::unique_ptr<SearchPanelController> controller;
    // Each notification as it came, with what the controller showed at that moment.
    QStringList posted;
    NotificationCenter::Observation appeared;
    NotificationCenter::Observation disappeared;

    Fixture() {
        auto ownedWindow = std::make_unique<FakePanelWindow>();
        auto ownedScreens = std::make_unique<FakeScreenLocator>();
        window = ownedWindow.get();
        screens = ownedScreens.get();
        controller = std::make_unique<SearchPanelController>(
            std::move(ownedWindow), std::move(ownedScreens), center, Log::search(logs));
        appeared = center->addObserver(NotificationName::searchPanelDidAppear,
                                       [this](const Notification&) { record("didAppear"); });
        disappeared = center->addObserver(NotificationName::searchPanelDidDisappear,
                                          [this](const Notification&) { record("didDisappear"); });
    }

    void record(const QString& name) {
        posted.append(QStringLiteral("%1 showing=%2 visible=%3 at=%4,%5")
                          .arg(name)
                          .arg(controller->isShowing())
                          .arg(window->visible)
                          .arg(window->position.x())
                          .arg(window->position.y()));
    }

    void showByShortcut() {
        controller->togglePanel();
        window->becomeKey();
    }
};

} // namespace

class SearchPanelControllerTest : public QObject {
    Q_OBJECT

private slots:
    void theShortcutShowsAndHidesOnceEach() {
        Fixture f;
        f.showByShortcut();
        QVERIFY(f.controller->isShowing());
        f.controller->togglePanel();
        QVERIFY(!f.controller->isShowing());
        QVERIFY(!f.window->visible);

        // Appeared after it was centred and marked showing; disappeared after the
        // window was hidden and before the panel was marked not showing.
        QCOMPARE(f.posted, (QStringList{"didAppear showing=1 visible=1 at=620,315",
                                        "didDisappear showing=1 visible=0 at=620,315"}));
        QCOMPARE(f.logs->messages(), (QStringList{"show panel", "hide panel"}));
        for (const LogEntry& entry : f.logs->entries()) {
            QCOMPARE(entry.level, LogLevel::debug);
            QCOMPARE(entry.category, QStringLiteral("search"));
        }
        // The toggle hides and clears the focus; so does the hide bookkeeping inside it.
        QCOMPARE(f.window->calls.mid(2), (QStringList{"hide", "hide", "clearFocus", "clearFocus"}));
    }

    void showAndHideAreIdempotent() {
        Fixture f;
        f.controller->hidePanel();
        QVERIFY(f.posted.isEmpty());

        f.showByShortcut();
        f.controller->showPanel();
        f.window->becomeKey();
        QCOMPARE(f.posted.size(), 1);

        f.window->resignKey();
        f.controller->hidePanel();
        QCOMPARE(f.posted.size(), 2);
        QCOMPARE(f.logs->messages(), (QStringList{"show panel", "hide panel"}));
    }

    void anotherWindowTakingTheFocusHidesThePanel() {
        Fixture f;
        f.showByShortcut();
        f.window->resignKey();
        QVERIFY(!f.window->visible);
        QVERIFY(!f.controller->isShowing());
        QCOMPARE(f.posted.size(), 2);
        QVERIFY(f.posted.last().startsWith("didDisappear"));
    }

    void presentingAShowingPanelChangesNothing() {
        Fixture f;
        f.showByShortcut();
        f.screens->screen = QRect(1920, 0, 2560, 1440); // the pointer moved on
        f.window->calls.clear();

        f.controller->presentPanel();
        f.controller->presentPanel();

        QVERIFY(f.window->calls.isEmpty());
        QCOMPARE(f.posted.size(), 1);
        QCOMPARE(f.window->position, QPoint(620, 315));
    }

    void presentingShowsAHiddenPanel() {
        Fixture f;
        f.controller->presentPanel();
        QCOMPARE(f.window->calls, (QStringList{"setPosition", "showAndFocus"}));
        f.window->becomeKey();
        QVERIFY(f.controller->isShowing());
        QCOMPARE(f.posted, QStringList{"didAppear showing=1 visible=1 at=620,315"});
    }

    // Placed first, then shown: the window system maps it in the middle.
    void theShortcutPlacesThePanelBeforeShowingIt() {
        Fixture f;
        f.controller->togglePanel();
        QCOMPARE(f.window->calls, (QStringList{"setPosition", "showAndFocus"}));
        QCOMPARE(f.window->position, QPoint(620, 315));
    }

    // A window manager that never gives the panel the focus: it still shows in
    // the middle, but it never appeared.
    void aPanelThatNeverGetsTheFocusIsCentredAnyway() {
        Fixture f;
        f.controller->togglePanel();
        QVERIFY(f.window->visible);
        QCOMPARE(f.window->position, QPoint(620, 315));
        QVERIFY(!f.controller->isShowing());
        QVERIFY(f.posted.isEmpty());
    }

    // The pointer moves on between the showing and the focus: the panel stays
    // where it was shown, and appears there.
    void takingTheFocusDoesNotMoveThePanel() {
        Fixture f;
        f.controller->togglePanel();
        f.screens->screen = QRect(1920, 0, 2560, 1440);
        f.window->becomeKey();
        QCOMPARE(f.window->position, QPoint(620, 315));
        QCOMPARE(f.posted, QStringList{"didAppear showing=1 visible=1 at=620,315"});
        QCOMPARE(f.window->calls.count("setPosition"), 1);
    }

    // A window manager showed the panel but did not give it the focus.
    void aVisiblePanelWithoutFocusStillHidesOnTheShortcut() {
        Fixture f;
        f.controller->togglePanel();
        QVERIFY(f.window->visible);
        QVERIFY(!f.controller->isShowing());

        f.controller->togglePanel();

        QVERIFY(!f.window->visible);
        QVERIFY(f.posted.isEmpty()); // it never appeared, so it does not disappear
    }

    // Asked again without a move: the visible panel is already in its place.
    void presentingAVisiblePanelWithoutFocusAsksForItAgain() {
        Fixture f;
        f.controller->presentPanel();
        f.screens->screen = QRect(1920, 0, 2560, 1440);
        f.controller->presentPanel();
        QCOMPARE(f.window->calls, (QStringList{"setPosition", "showAndFocus", "showAndFocus"}));
        QCOMPARE(f.window->position, QPoint(620, 315));
        f.window->becomeKey();
        QCOMPARE(f.posted.size(), 1);
    }

    // The panel takes the focus again while showing: no second appearance, no move.
    void regainingTheFocusWhileShowingDoesNothing() {
        Fixture f;
        f.showByShortcut();
        f.screens->screen = QRect(1920, 0, 2560, 1440);
        f.window->key = false;
        f.window->becomeKey();
        QCOMPARE(f.posted.size(), 1);
        QCOMPARE(f.window->position, QPoint(620, 315));
    }

    void centresOnTheScreenUnderTheMouse_data() {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("position");
        QTest::newRow("first screen") << QRect(0, 0, 1920, 1080) << QPoint(620, 315);
        QTest::newRow("second screen, right") << QRect(1920, 0, 2560, 1440) << QPoint(2860, 495);
        QTest::newRow("second screen, above left")
            << QRect(-1280, -1024, 1280, 1024) << QPoint(-980, -737);
    }

    void centresOnTheScreenUnderTheMouse() {
        QFETCH(QRect, screen);
        QFETCH(QPoint, position);
        Fixture f;
        f.screens->screen = screen;
        f.showByShortcut();
        QCOMPARE(f.window->position, position);
    }

    void eachShowingCentresOnTheScreenOfThatMoment() {
        Fixture f;
        f.showByShortcut();
        f.controller->togglePanel();
        f.screens->screen = QRect(1920, 0, 2560, 1440);
        f.showByShortcut();
        QCOMPARE(f.window->position, QPoint(2860, 495));
    }

    void withoutAScreenUnderTheMouseThePanelStaysPut() {
        Fixture f;
        f.window->position = QPoint(40, 30);
        f.screens->screen = std::nullopt;
        f.showByShortcut();
        QCOMPARE(f.window->position, QPoint(40, 30));
        QVERIFY(!f.window->calls.contains("setPosition"));
        QVERIFY(f.controller->isShowing());
        QCOMPARE(f.posted.size(), 1);
    }

    void loadingTheMainViewInstallsTheContent() {
        Fixture f;
        f.controller->loadMainView();
        QCOMPARE(f.window->calls, QStringList{"installContent"});
        QCOMPARE(f.logs->messages(), QStringList{"load main view"});
        QCOMPARE(f.logs->entries().first().level, LogLevel::info);
    }
};

QTEST_GUILESS_MAIN(SearchPanelControllerTest)
#include "SearchPanelControllerTest.moc"
