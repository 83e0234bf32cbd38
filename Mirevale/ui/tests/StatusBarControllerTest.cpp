#include "ui/tray/StatusBarController.hpp"

#include "core/desktop/ProductLinks.hpp"
#include "core/logging/Log.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeServices.hpp"
#include "testing/ManualQueue.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "ui/tray/LinkLabel.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;

namespace {

// The controller over fakes, and what each of its outlets was asked.
struct Fixture {
    Fixture() {
        controller = std::make_unique<StatusBarController>(
            StatusBarController::Services{
                .updater = updater,
                .urlOpener = opener,
                .mainQueue = mainQueue,
                .openSettings = [this] { calls.append(QStringLiteral("openSettings")); },
                .terminate = [this] { calls.append(QStringLiteral("terminate")); },
                .logger = Log::general(logs),
            },
            [this] { calls.append(QStringLiteral("showSearchPanel")); });
    }

    QAction* item(const QString& title) const {
        for (QAction* action : controller->menu().actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    std::shared_ptr<testing::FakeUpdater> updater = std::make_shared<testing::FakeUpdater>();
    std::shared_ptr<testing::RecordingUrlOpener> opener =
        std::make_shared<testing::RecordingUrlOpener>();
    std::shared_ptr<testing::ManualQueue> mainQueue = std::make_shared<testing::ManualQueue>();
    std::shared_ptr<testing::CapturingLogSink> logs = std::make_shared<testing::CapturingLogSink>();
    QStringList calls;
    std::unique_ptr<StatusBarController> controller;
};

} // namespace

class StatusBarControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Mirevale"));
        QApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/qt/qml/Mirevale/assets/AppIcon.svg")));
    }

    // Eleven entries in order, three of them separators, all enabled, none
    // with a key equivalent or a mnemonic.
    void theMenu() {
        Fixture f;
        QStringList titles;
        for (const QAction* action : f.controller->menu().actions()) {
            titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            QVERIFY(action->isEnabled());
            QVERIFY(action->isVisible());
            QVERIFY(action->shortcut().isEmpty());
            QVERIFY(!action->text().contains('&'));
        }
        QCOMPARE(titles,
                 QStringList({"Search", "-", "Website", "Report a bug", "Request a feature", "-",
                              "About", "Check for updates...", "Preferences", "-", "Quit"}));
        QCOMPARE(&f.controller->menu(), f.controller->statusItem().contextMenu());
        // Our drawing, found and drawn at a tray's size.
        QVERIFY(!f.controller->statusItem().icon().pixmap(QSize(22, 22)).isNull());
        QVERIFY(f.controller->statusItem().isVisible());
    }

    // The offscreen platform has no tray, like some desktops: one error line,
    // and the menu still works.
    void withoutATrayOneErrorLine() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        Fixture f;
        QStringList errors;
        for (const LogEntry& entry : f.logs->entries()) {
            if (entry.level == LogLevel::error)
                errors.append(entry.message);
        }
        QCOMPARE(errors, QStringList{"system tray unavailable: the status menu is not shown"});
        QCOMPARE(f.logs->entries().first().category, QStringLiteral("general"));
        f.item("Website")->trigger();
        QCOMPARE(f.opener->opened.size(), 1);
    }

    void eachEntrysEffect_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("checks");
        QTest::newRow("Search") << "Search" << QList<QUrl>() << QStringList{"showSearchPanel"} << 0;
        QTest::newRow("Website") << "Website" << QList<QUrl>{QUrl(ProductLinks::homePage)}
                                 << QStringList() << 0;
        QTest::newRow("Report a bug")
            << "Report a bug" << QList<QUrl>{QUrl(ProductLinks::issueTracker)} << QStringList()
            << 0;
        QTest::newRow("Request a feature")
            << "Request a feature" << QList<QUrl>{QUrl(ProductLinks::issueTracker)} << QStringList()
            << 0;
        QTest::newRow("Check for updates...")
            << "Check for updates..." << QList<QUrl>() << QStringList() << 1;
        QTest::newRow("Quit") << "Quit" << QList<QUrl>() << QStringList{"terminate"} << 0;
    }

    void eachEntrysEffect() {
        QFETCH(QString, title);
        QFETCH(QList<QUrl>, opened);
        QFETCH(QStringList, calls);
        QFETCH(int, checks);
        Fixture f;
        f.item(title)->trigger();
        QCOMPARE(f.opener->opened, opened);
        QCOMPARE(f.calls, calls);
        QCOMPARE(f.updater->checks.load(), checks);
        QCOMPARE(f.mainQueue->pendingCount(), std::size_t(0));
        QVERIFY(f.controller->aboutWindow() == nullptr);
    }

    void theAddressesAreTheProductsPages() {
        QCOMPARE(QUrl(ProductLinks::homePage).path(), QStringLiteral("/"));
        QVERIFY(QUrl(ProductLinks::issueTracker).path().endsWith(QStringLiteral("/issues")));
        QCOMPARE(QUrl(ProductLinks::privacyPolicy).path(), QStringLiteral("/privacy"));
        QCOMPARE(QUrl(ProductLinks::licenseAgreement).path(), QStringLiteral("/eula"));
        QCOMPARE(QUrl(ProductLinks::privacyPolicy).host(), QUrl(ProductLinks::homePage).host());
        QCOMPARE(QUrl(ProductLinks::licenseAgreement).host(), QUrl(ProductLinks::homePage).host());
        for (const QString& address :
             {ProductLinks::homePage, ProductLinks::issueTracker, ProductLinks::privacyPolicy,
              ProductLinks::licenseAgreement, ProductLinks::releases}) {
            const QUrl url(address, QUrl::StrictMode);
            QVERIFY2(url.isValid() && url.scheme() == "https", qPrintable(address));
        }
    }

    // One main-queue turn after the menu closed, not inside the menu's action.
    void preferencesOpensOneTurnLater() {
        Fixture f;
        f.item("Preferences")->trigger();
        QVERIFY(f.calls.isEmpty());
        QCOMPARE(f.mainQueue->pendingCount(), std::size_t(1));
        QVERIFY(f.mainQueue->runNext());
        QCOMPARE(f.calls, QStringList{"openSettings"});
        QCOMPARE(f.mainQueue->pendingCount(), std::size_t(0));
    }

    void preferencesDoesNothingOnceTheControllerIsGone() {
        Fixture f;
        f.item("Preferences")->trigger();
        f.controller.reset();
        QVERIFY(f.mainQueue->runNext());
        QVERIFY(f.calls.isEmpty());
    }

    // A left click shows the same menu.
    void aLeftClickShowsTheMenu() {
        Fixture f;
        QVERIFY(!f.controller->menu().isVisible());
        emit f.controller->statusItem().activated(QSystemTrayIcon::Context);
        QVERIFY(!f.controller->menu().isVisible());
        emit f.controller->statusItem().activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(f.controller->menu().isVisible());
        f.controller->menu().hide();
    }

    // A dialog: icon, name and version from the application, then the credits.
    void aboutShowsTheAboutWindow() {
        Fixture f;
        f.item("About")->trigger();
        AboutWindow* about = f.controller->aboutWindow();
        QVERIFY(about != nullptr);
        QVERIFY(about->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Mirevale"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(about);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::Dialog);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("About Mirevale"));
        QStringList texts;
        bool hasIcon = false;
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            if (about->credits().contains(label))
                continue;
            if (!label->pixmap().isNull())
                hasIcon = true;
            else
                texts.append(label->text());
            QVERIFY(label->alignment() & Qt::AlignHCenter);
        }
        QVERIFY(hasIcon);
        QCOMPARE(texts, QStringList({"Mirevale", "Version 1.2.3"}));

        // Once made, the same window comes forward again.
        about->close();
        QVERIFY(!about->isVisible());
        f.controller->showAbout();
        QCOMPARE(f.controller->aboutWindow(), about);
        QVERIFY(about->isVisible());
        about->close();
    }

    // What the window shows: the credits' text in one centred line, only the
    // two phrases links, each followed by a click, the keyboard or a screen
    // reader's press, through the opener.
    void theCreditsLinkTheTwoPhrases() {
        Fixture f;
        f.controller->showAbout();
        AboutWindow& about = *f.controller->aboutWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QString text;
        QStringList links;
        for (QLabel* label : about.credits()) {
            text += label->text();
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
            if (auto* link = qobject_cast<LinkLabel*>(label)) {
                links.append(link->text() + " " + link->address().toString());
                QCOMPARE(accessible->role(), QAccessible::Link);
                QCOMPARE(accessible->text(QAccessible::Name), link->text());
                QVERIFY(accessible->actionInterface()->actionNames().contains(
                    QAccessibleActionInterface::pressAction()));
            } else {
                QCOMPARE(accessible->role(), QAccessible::StaticText);
            }
        }
        QCOMPARE(text, QStringLiteral("Privacy policy | License agreement"));
        QCOMPARE(links, QStringList({"Privacy policy " + ProductLinks::privacyPolicy,
                                     "License agreement " + ProductLinks::licenseAgreement}));
        // Centred: as much room on either side of the line.
        const QRect line =
            about.credits().first()->geometry().united(about.credits().last()->geometry());
        QVERIFY(qAbs(line.left() - (about.width() - line.right())) <= 2);

        auto* privacy = qobject_cast<LinkLabel*>(about.credits().first());
        auto* licence = qobject_cast<LinkLabel*>(about.credits().last());
        QTest::mouseClick(licence, Qt::LeftButton);
        privacy->setFocus();
        QTest::keyClick(privacy, Qt::Key_Return);
        QAccessible::queryAccessibleInterface(licence)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCOMPARE(f.opener->opened, (QList<QUrl>{QUrl(ProductLinks::licenseAgreement),
                                                QUrl(ProductLinks::privacyPolicy),
                                                QUrl(ProductLinks::licenseAgreement)}));
        about.close();
    }
};

QTEST_MAIN(StatusBarControllerTest)
#include "StatusBarControllerTest.moc"
