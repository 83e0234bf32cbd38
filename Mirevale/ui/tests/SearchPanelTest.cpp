#include "ui/panel/SearchPanel.hpp"

#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "ui/engine/ViewEngine.hpp"
#include "ui/engine/ViewServices.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "ui/shared/PanelDragArea.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"

#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;

namespace {

// Counts what the window tells its delegate.
struct RecordingDelegate final : PanelWindowDelegate {
    void windowDidBecomeKey() override { calls.append("becameKey"); }
    void windowDidResignKey() override { calls.append("resignedKey"); }
    QStringList calls;
};

// The panel with its real views, over fakes.
struct Fixture {
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    std::unique_ptr<QQmlEngine> engine = ViewEngine::make();
    NotificationBridge notifications{center};
    ViewServices services{notifications};
    SearchPanelViewModel model{
        std::make_shared<UserSettings>(std::make_shared<testing::InMemoryUserDefaults>()), center,
        std::make_shared<testing::ManualQueue>(), [] { return std::chrono::system_clock::now(); },
        Log::search(logs)};
    SearchPanel panel{[this](SearchPanel& window) {
        return ViewEngine::createView(
            *engine, "panel/SearchPanelView",
            {{"model", QVariant::fromValue(&model)},
             {"hideWindow", QVariant::fromValue(new HideWindowAction(&window, &window))}});
    }};
    RecordingDelegate delegate;
    int moves = 0;

    Fixture() {
        services.attach(*engine);
        panel.setDelegate(&delegate);
        panel.findChild<PanelDragArea*>()->setMoveStarter([this](QWindow&) {
            ++moves;
            return true;
        });
    }
    ~Fixture() { panel.setDelegate(nullptr); }

    bool showAndTakeFocus() {
        panel.showAndFocus();
        return QTest::qWaitForWindowActive(&panel);
    }
};

// Shows another window of the application, which takes the focus.
bool takeFocus(QWindow& window, Qt::WindowType type) {
    window.setFlags(type);
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    return QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == &window; });
}

} // namespace

class SearchPanelTest : public QObject {
    Q_OBJECT

private slots:
    void isAFramelessToolWindowAboveOthersOfFixedSize() {
        Fixture f;
        QCOMPARE(f.panel.title(), QStringLiteral("Search"));
        QVERIFY(f.panel.flags().testFlags(Qt::Tool | Qt::FramelessWindowHint |
                                          Qt::WindowStaysOnTopHint));
        QCOMPARE(f.panel.size(), QSize(680, 450));
        QCOMPARE(f.panel.minimumSize(), QSize(680, 450));
        QCOMPARE(f.panel.maximumSize(), QSize(680, 450));
        QVERIFY(!f.panel.isVisible());
        QVERIFY(f.panel.color().alpha() < 255);
    }

    void hidingLosesTheFocusAtOnce() {
        Fixture f;
        QVERIFY(f.showAndTakeFocus());
        QCOMPARE(f.delegate.calls, QStringList{"becameKey"});
        f.panel.hide();
        // Reported before the window system says so.
        QCOMPARE(f.delegate.calls, (QStringList{"becameKey", "resignedKey"}));
        QTest::qWait(50);
        QCOMPARE(f.delegate.calls.size(), 2);
    }

    // The tray's menu opened over the panel takes the keyboard, but the panel
    // stays key under it; a window that takes the focus from the menu ends that.
    void aMenuOfOursOverThePanelLeavesItKey() {
        Fixture f;
        QVERIFY(f.showAndTakeFocus());
        QWindow menu;
        QVERIFY(takeFocus(menu, Qt::Popup));
        QCOMPARE(f.delegate.calls, QStringList{"becameKey"});

        QWindow other;
        QVERIFY(takeFocus(other, Qt::Window));
        QCOMPARE(f.delegate.calls, (QStringList{"becameKey", "resignedKey"}));
    }

    // Only a panel that was key stays key under a menu.
    void aMenuDoesNotMakeAHiddenPanelKey() {
        Fixture f;
        QWindow menu;
        QVERIFY(takeFocus(menu, Qt::Popup));
        QVERIFY(f.delegate.calls.isEmpty());
    }

    void theContentFillsThePanel() {
        Fixture f;
        QVERIFY(f.panel.content() == nullptr);
        f.panel.installContent();
        QVERIFY(f.panel.content() != nullptr);
        QCOMPARE(f.panel.content()->size(), QSizeF(680, 450));

        // The content's themed background covers the whole panel instead of
        // the window's own colour, so nothing is drawn twice.
        QCOMPARE(f.panel.color(), QColor(Qt::transparent));
        const auto* background = f.panel.content()->findChild<QQuickItem*>("panelBackground");
        QVERIFY(background != nullptr);
        QCOMPARE(background->mapRectToScene(background->boundingRect()), QRectF(0, 0, 680, 450));
        const QColor color = background->property("color").value<QColor>();
        QVERIFY(color.alphaF() > 0.5);
        QCOMPARE(color.rgb(), QGuiApplication::palette().color(QPalette::Window).rgb());
    }

    void aPressOnTheBackgroundMovesThePanelAndOneOnATabDoesNot() {
        Fixture f;
        f.panel.installContent();
        QVERIFY(f.showAndTakeFocus());

        QTest::mousePress(&f.panel, Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseRelease(&f.panel, Qt::LeftButton, {}, QPoint(100, 300));
        QCOMPARE(f.moves, 1);

        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(500, 13));
        QCOMPARE(f.moves, 1);
        QCOMPARE(f.model.tabModel()->selectedTab(), SearchTab::mergeRequests);
    }

    void anEmptyPanelMovesByItsWholeArea() {
        Fixture f;
        QVERIFY(f.showAndTakeFocus());
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, QPoint(500, 13));
        QCOMPARE(f.moves, 1);
    }

    void theHidingActionHidesAndTakesTheFocusOffTheField() {
        Fixture f;
        f.panel.installContent();
        QVERIFY(f.showAndTakeFocus());
        QQuickItem* field = f.panel.content();
        field->forceActiveFocus();
        QVERIFY(field->hasActiveFocus());

        f.panel.content()->property("hideWindow").value<HideWindowAction*>()->callAsFunction();

        QVERIFY(!f.panel.isVisible());
        QVERIFY(!field->hasActiveFocus());
        QCOMPARE(f.delegate.calls, (QStringList{"becameKey", "resignedKey"}));
    }

    void theHidingActionWithoutAWindowDoesNothing() {
        const HideWindowAction none;
        none();
        auto window = std::make_unique<QQuickWindow>();
        const HideWindowAction action(window.get());
        window->show();
        window.reset();
        action(); // the window is gone
    }
};

QTEST_MAIN(SearchPanelTest)
#include "SearchPanelTest.moc"
