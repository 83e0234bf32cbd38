#include "LoopbackServer.hpp"
#include "app/CompositionRoot.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/events/NotificationName.hpp"
#include "core/events/SettingsView.hpp"
#include "platform/DesktopFacilities.hpp"
#include "platform/desktop/XdgAutostart.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeServices.hpp"
#include "testing/Gate.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/window/WindowDriver.hpp"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <mutex>

using namespace mirevale;

namespace {

using testing::Gate;

const std::string goodToken = "ghp-loopback-good";

// Opens the preferences window as the menu does and waits until it shows.
ui::PreferencesWindow* openPreferences(app::CompositionRoot& root) {
    root.openSettings();
    ui::PreferencesWindow* window = root.preferencesWindow();
    if (!window || !window->view() || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    return window;
}

} // namespace

// The preferences window on a real X server, opened as the menu opens it, over the application
// as the composition root builds it, with the real provider library talking to
// a loopback server that plays GitHub at a self-hosted base address: an
// account is added through the sign-in sheet and shows in the list.
class AddAccountWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The autostart entry goes to a folder of this test.
        QVERIFY(configHome_.isValid());
        qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
    }

    void addAnAccountThroughTheSheet() {
        auto gate = std::make_shared<Gate>();
        const auto openGate = qScopeGuard([gate] { gate->open(); });
        testing::LoopbackServer server;
        server.handle([gate](const httplib::Request& request, httplib::Response& response) {
            if (request.method != "POST" || request.path != "/graphql") {
                response.status = 404;
                return;
            }
            gate->wait();
            if (request.get_header_value("Authorization") != "Bearer " + goodToken) {
                response.status = 401;
                return;
            }
            response.set_content(R"({"data":{"viewer":{"login":"octocat"}}})", "application/json");
        });
        const QString baseURL = QString::fromStdString(server.baseURL());

        auto facilities = platform::desktopFacilities();
        const auto keychain = std::make_shared<testing::InMemoryKeychain>();
        const auto logs = std::make_shared<testing::CapturingLogSink>();
        facilities.keychainWrapper = [keychain] { return keychain; };
        facilities.userDefaults = [] { return std::make_shared<testing::InMemoryUserDefaults>(); };
        facilities.logSink = logs;
        app::CompositionRoot root(std::move(facilities), nullptr);

        ui::PreferencesWindow* window = openPreferences(root);
        QVERIFY(window);
        testing::WindowDriver host(*window);
        QCOMPARE(window->size(), QSize(700, 440));
        QCOMPARE(window->title(), QStringLiteral("General"));

        // As the search panel's no-accounts message asks.
        root.services().notificationCenter.resolve()->post(NotificationName::settingsSwitchTab,
                                                           SettingsView::Tab::accounts);
        QCOMPARE(window->title(), QStringLiteral("Accounts"));
        QTRY_VERIFY(host.byText(QStringLiteral("Click the add (+) button to add a new account")));

        host.click(host.byAccessibleName(QStringLiteral("Add account")));
        QTRY_VERIFY(host.providerButton(QStringLiteral("GitHub")));
        host.click(host.providerButton(QStringLiteral("GitHub")));
        QTRY_VERIFY(host.byText(QStringLiteral("Sign in to your GitHub account")));

        QQuickItem* url = host.byAccessibleName(QStringLiteral("URL"));
        QQuickItem* token = host.byAccessibleName(QStringLiteral("Token"));
        QQuickItem* signIn = host.byText(QStringLiteral("Sign in"));
        QVERIFY(url && token && signIn);
        QCOMPARE(url->property("text").toString(), QStringLiteral("https://api.github.com"));
        QVERIFY(!signIn->isEnabled());
        host.retype(url, baseURL);
        host.click(token);
        host.type(QStringLiteral("wrong-token"));
        QVERIFY(signIn->isEnabled());

        // While the provider has not answered, the window goes on drawing:
        // the loading layer shows and its indicator turns.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        host.click(signIn);
        QQuickItem* layer = host.byObjectName(QStringLiteral("loadingLayer"));
        QVERIFY(layer);
        QTRY_VERIFY(server.requests().size() == 1);
        frames.clear();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 10000);
        QVERIFY(layer->isVisible());
        gate->open();

        QTRY_VERIFY_WITH_TIMEOUT(!layer->isVisible(), 30000);
        QQuickItem* error = host.byObjectName(QStringLiteral("Add account error"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("Authentication failed: invalid credentials"));
        QVERIFY(!keychain->item(KeychainStorage::accountsStorageKey));

        host.retype(token, QString::fromStdString(goodToken));
        host.click(signIn);
        QTRY_VERIFY_WITH_TIMEOUT(!host.byText(QStringLiteral("Sign in to your GitHub account")),
                                 30000);

        QQuickItem* row = host.find([](QQuickItem* item) {
            return item->property("accountId").isValid() && item->property("host").isValid();
        });
        QVERIFY(row);
        QCOMPARE(row->property("host").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(row->property("username").toString(), QStringLiteral("octocat"));
        QCOMPARE(testing::WindowDriver::accessibleName(row), QStringLiteral("127.0.0.1, octocat"));

        const QList<Account> stored = keychain->storedAccounts();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().username, QStringLiteral("octocat"));
        QCOMPARE(stored.first().urlText(), baseURL);
        QCOMPARE(stored.first().token, QString::fromStdString(goodToken));

        host.click(row);
        QCOMPARE(host.byObjectName(QStringLiteral("URL value"))->property("text").toString(),
                 baseURL);
        for (const QString& message : logs->messages())
            QVERIFY2(!message.contains(QString::fromStdString(goodToken)) &&
                         !message.contains(QStringLiteral("wrong-token")),
                     "a log line holds a token");
        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(2));
        QCOMPARE(requests.back().path, std::string("/graphql"));
    }

    // The desktop keeps the login state, so the General tab asks again each
    // time the window shows: a change made elsewhere meanwhile is seen.
    void launchAtLoginIsReadAgainWhenTheWindowShows() {
        testing::FakeServices fakes;
        app::CompositionRoot root(fakes.facilities(), nullptr);
        ui::PreferencesWindow* window = openPreferences(root);
        QVERIFY(window);
        testing::WindowDriver host(*window);
        QQuickItem* toggle = host.byObjectName(QStringLiteral("launchAtLogin"));
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());

        host.click(toggle);
        QVERIFY(toggle->property("checked").toBool());
        QVERIFY(QFile::exists(platform::XdgAutostart::entryPath()));
        QFile entry(platform::XdgAutostart::entryPath());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString execLine =
            QStringLiteral("Exec=") +
            platform::XdgAutostart::execValue(QCoreApplication::applicationFilePath()) + u'\n';
        QVERIFY2(QString::fromUtf8(entry.readAll()).contains(execLine), qPrintable(execLine));

        window->close();
        QVERIFY(QFile::remove(platform::XdgAutostart::entryPath()));
        QCOMPARE(openPreferences(root), window);
        QTRY_VERIFY(!toggle->property("checked").toBool());
    }

private:
    QTemporaryDir configHome_;
};

QTEST_MAIN(AddAccountWindowTest)
#include "AddAccountWindowTest.moc"
