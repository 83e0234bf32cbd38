#include "app/CompositionRoot.hpp"
#include "core/events/NotificationName.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/X11TestTools.hpp"

#include <QGuiApplication>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::testing;
using namespace std::chrono_literals;

class SearchPanelWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        root_ = std::make_unique<app::CompositionRoot>(fakes_.facilities(), nullptr);
        const auto center = root_->services().notificationCenter.resolve();
        appeared_ = center->addObserver(NotificationName::searchPanelDidAppear,
                                        [this](const Notification&) { posted_.append("appear"); });
        disappeared_ =
            center->addObserver(NotificationName::searchPanelDidDisappear,
                                [this](const Notification&) { posted_.append("disappear"); });
        QVERIFY(!root_->searchPanel().isVisible());
        root_->searchPanelController().loadMainView();
        QVERIFY(root_->searchPanel().content() != nullptr);
        // The views are built while the event loop idles; showing the panel
        // finishes them before it shows.
        QVERIFY(root_->searchPanel().content()->childItems().isEmpty());
        root_->searchPanelController().presentPanel();
        QCOMPARE(root_->searchPanel().content()->childItems().size(), 1);
        QTRY_VERIFY(root_->searchPanelController().isShowing());
        root_->searchPanelController().togglePanel();
        QTRY_VERIFY(!root_->searchPanel().isVisible());
    }

    void init() { posted_.clear(); }

    void cleanupTestCase() {
        // The tab's first load, left waiting, holds its queue.
        fakes_.backgroundQueue->runAll();
        fakes_.mainQueue->runAll();
    }

    void cleanup() {
        if (root_->searchPanel().isVisible()) {
            root_->searchPanelController().togglePanel();
            QTRY_VERIFY(!root_->searchPanel().isVisible());
        }
    }

    void theShownPanelIsAFramelessWindowAboveOthers() {
        show();
        const QString properties =
            run("xprop", {"-id", windowId(panel()), "WM_NAME", "_NET_WM_STATE",
                          "_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS"});
        QVERIFY2(properties.contains("WM_NAME(STRING) = \"Search\"") ||
                     properties.contains("WM_NAME(UTF8_STRING) = \"Search\""),
                 qPrintable(properties));
        QVERIFY2(properties.contains("_NET_WM_STATE_ABOVE"), qPrintable(properties));
        // Motif hints: flags, functions, decorations, ... with no decorations at all.
        const QRegularExpression noDecorations(
            "_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0\\b");
        QVERIFY2(noDecorations.match(properties).hasMatch(), qPrintable(properties));
    }

    // The screen is 1280 x 800; wherever the panel was, it shows in the middle.
    void theShownPanelIs680By450AndCentred() {
        panel().setPosition(QPoint(10, 20));
        run("xdotool", {"mousemove", "1000", "700"});
        show();
        const QString info = run("xwininfo", {"-id", windowId(panel())});
        QCOMPARE(windowInfo(info, "Width"), 680);
        QCOMPARE(windowInfo(info, "Height"), 450);
        QCOMPARE(windowInfo(info, "Absolute upper-left X"), (1280 - 680) / 2);
        QCOMPARE(windowInfo(info, "Absolute upper-left Y"), (800 - 450) / 2);
        QVERIFY(info.contains("IsViewable"));
    }

    // The window system learns the panel's place before it maps the panel:
    // from wherever it was, it is mapped in the middle of the screen and never
    // moved after, on the first showing and on a later one alike.
    void thePanelIsPlacedBeforeItIsMapped() {
        const auto window = xcb_window_t(panel().winId());
        const QString centre = QStringLiteral("%1,%2").arg((1280 - 680) / 2).arg((800 - 450) / 2);
        run("xdotool", {"mousemove", "1000", "700"});
        for (int showing = 0; showing < 2; ++showing) {
            panel().setPosition(QPoint(10 + showing * 40, 20));
            TopLevelEvents events;
            show();
            const QStringList seen = events.of(window);
            const auto map = seen.indexOf(QStringLiteral("map"));
            QVERIFY2(map > 0, qPrintable(seen.join(" | ")));
            // Its place at the map: the last one the server was told before it.
            QCOMPARE(seen.at(map - 1).section(' ', 1), centre);
            for (const QString& event : seen.mid(map + 1))
                QCOMPARE(event, QStringLiteral("configure ") + centre);
            qInfo() << "showing" << showing + 1 << ":" << seen.join(" | ");
            root_->searchPanelController().togglePanel();
            QTRY_VERIFY(run("xwininfo", {"-id", windowId(panel())}).contains("IsUnMapped"));
        }
    }

    void theShownPanelHasTheKeyboardFocus() {
        show();
        QTRY_COMPARE(run("xdotool", {"getwindowfocus"}).trimmed(), windowId(panel()));
        QCOMPARE(posted_, QStringList{"appear"});
    }

    void theShortcutHidesItAndShowsItAgain() {
        show();
        root_->searchPanelController().togglePanel();
        QVERIFY(!root_->searchPanelController().isShowing());
        QTRY_VERIFY(run("xwininfo", {"-id", windowId(panel())}).contains("IsUnMapped"));
        show();
        QCOMPARE(posted_, (QStringList{"appear", "disappear", "appear"}));
    }

    // Qt hears a hidden window lose the focus and waits a while (100 ms)
    // before it believes it, in case the focus comes back. Shown again within
    // that while, on a server slow to hand it the focus, the panel must wait
    // for that focus, not count the old one and lose it when the while ends.
    void aShowRightAfterAHideWaitsForTheNewFocus() {
        show();
        FocusOutsSeen focusOuts(panel());
        root_->searchPanelController().togglePanel();
        QElapsedTimer sinceHidden;
        sinceHidden.start();
        while (focusOuts.count() == 0 && sinceHidden.elapsed() < 5'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(focusOuts.count() > 0);
        {
            const ServerHold slowServer(300ms);
            root_->searchPanelController().togglePanel();
        }
        QTRY_VERIFY(root_->searchPanelController().isShowing());
        QTest::qWait(300);
        QVERIFY(panel().isVisible());
        QCOMPARE(posted_, (QStringList{"appear", "disappear", "appear"}));
        QTRY_COMPARE(run("xdotool", {"getwindowfocus"}).trimmed(), windowId(panel()));
    }

    void anotherWindowTakingTheFocusHidesIt() {
        show();
        QProcess other;
        other.start("xmessage", {"-geometry", "+0+0", "another application"});
        QVERIFY(other.waitForStarted());
        const QString otherId =
            run("xdotool", {"search", "--sync", "--name", "^xmessage$"}).trimmed();
        QVERIFY2(!otherId.isEmpty() && otherId != "<failed>", qPrintable(otherId));
        run("xdotool", {"windowfocus", "--sync", otherId.section('\n', 0, 0)});

        QTRY_VERIFY(!root_->searchPanelController().isShowing());
        QVERIFY(!panel().isVisible());
        QCOMPARE(posted_, (QStringList{"appear", "disappear"}));
        other.kill();
        other.waitForFinished();
    }

    // Alt+F4 or the window manager's close: the panel hides and lives on.
    void aCloseRequestOnlyHidesIt() {
        show();
        const WId before = panel().winId();
        sendCloseRequest(panel());
        QTRY_VERIFY(!panel().isVisible());
        QVERIFY(!root_->searchPanelController().isShowing());
        QCOMPARE(posted_, (QStringList{"appear", "disappear"}));

        show();
        QCOMPARE(panel().winId(), before);
        QVERIFY(root_->searchPanel().content() != nullptr);
    }

    void theQueryAndTabSurviveAShortHideButNotALongOne() {
        show();
        SearchPanelViewModel& model = *root_->searchPanelModel();
        model.setQuery("mire");
        model.tabModel()->switchTo(SearchTab::mergeRequests);
        root_->searchPanelController().togglePanel();
        fakes_.clock->advance(299s);
        show();
        QCOMPARE(model.query(), QStringLiteral("mire"));
        QCOMPARE(model.tabModel()->selectedTab(), SearchTab::mergeRequests);

        root_->searchPanelController().togglePanel();
        fakes_.clock->advance(300s);
        show();
        QCOMPARE(model.query(), QString());
        QCOMPARE(model.tabModel()->selectedTab(), SearchTab::repositories);
    }

private:
    ui::SearchPanel& panel() { return root_->searchPanel(); }

    // As the global shortcut does; the panel shows once it has the focus.
    void show() {
        root_->searchPanelController().togglePanel();
        QTRY_VERIFY(root_->searchPanelController().isShowing());
    }

    testing::FakeServices fakes_;
    std::unique_ptr<app::CompositionRoot> root_;
    QStringList posted_;
    NotificationCenter::Observation appeared_;
    NotificationCenter::Observation disappeared_;
};

QTEST_MAIN(SearchPanelWindowTest)
#include "SearchPanelWindowTest.moc"
