// Opens the preferences window and saves pictures of its states
// into the folder named by the first argument: both tabs, the provider
// popover, each sign-in sheet, failure texts, the loading layer, a keyring
// that fails with a text of a megabyte, and accounts whose stored names and
// addresses hold what no provider gives out. Run it
// on an X server of its own (scripts/screenshot-preferences.sh does).
// "--dark" draws it with a dark palette.
#include "app/CompositionRoot.hpp"
#include "core/events/NotificationName.hpp"
#include "core/events/SettingsView.hpp"
#include "testing/FakeHotKeys.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/ScreenshotPalette.hpp"
#include "testing/window/WindowDriver.hpp"
#include "ui/engine/ViewEngine.hpp"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

using namespace mirevale;

namespace {

bool save(QQuickWindow& window, const QString& folder, const QString& name) {
    // Let animations (popups opening, the busy indicator) settle.
    QTest::qWait(400);
    const QImage image = window.grabWindow();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool waitFor(const std::function<bool()>& condition) {
    for (int turn = 0; turn < 100 && !condition(); ++turn)
        QTest::qWait(50);
    return condition();
}

} // namespace

int main(int argc, char* argv[]) {
    const bool dark = testing::takeDarkOption(argc, argv);
    // The renderer the program draws with.
    ui::ViewEngine::chooseRenderer();
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [--dark]\n", argv[0]);
        return 2;
    }
    if (dark)
        testing::useDarkPalette();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    testing::FakeServices fakes;
    // A desktop with global shortcuts, as most have.
    const auto hotKeys = testing::FakeHotKeys::make();
    app::CompositionRoot root(fakes.facilities(), hotKeys->service());
    root.openSettings();
    ui::PreferencesWindow* window = root.preferencesWindow();
    if (!window || !window->view())
        return 1;
    if (dark)
        testing::useDarkPalette(*window);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    testing::WindowDriver host(*window);
    bool ok = save(*window, folder, QStringLiteral("general"));

    const auto switchTo = [&root](SettingsView::Tab tab) {
        root.services().notificationCenter.resolve()->post(NotificationName::settingsSwitchTab,
                                                           tab);
    };
    switchTo(SettingsView::Tab::accounts);
    ok = save(*window, folder, QStringLiteral("accounts-empty")) && ok;

    // A keyring that fails with a text of a megabyte, line breaks and an
    // override in it: the tab says so on a few lines inside its box.
    const auto store = root.services().accountStore.resolve();
    fakes.keychain->scriptStatus(testing::InMemoryKeychain::Operation::get, 5,
                                 QStringLiteral("the keyring failed\n\u202E") +
                                     QString(1 << 20, u'x'));
    store->load();
    ok = save(*window, folder, QStringLiteral("accounts-keyring-failed")) && ok;

    // A stored entry that is no account of ours: the tab says so where it
    // invites an add; later adds keep the entry.
    fakes.keychain->setItem(KeychainStorage::accountsStorageKey,
                            "[{\"provider\":\"gitea\",\"url\":\"https://git.example.com\"}]");
    store->load();
    ok = save(*window, folder, QStringLiteral("accounts-unreadable")) && ok;

    const QList<Account> accounts{
        Account(Account::Provider::github, QUrl(QStringLiteral("https://api.github.com")),
                QStringLiteral("octocat"), QStringLiteral("t")),
        Account(Account::Provider::gitlab,
                QUrl(QStringLiteral("https://gitlab.example.com/api/v4")), QStringLiteral("tanuki"),
                QStringLiteral("t")),
        Account(Account::Provider::bitbucket, QUrl(QStringLiteral("https://api.bitbucket.org/2.0")),
                QStringLiteral("bucketeer"), QStringLiteral("t"),
                QStringLiteral("bucketeer@example.com")),
    };
    for (const Account& account : accounts)
        (void)store->add(account);
    QTest::qWait(100);
    host.click(host.byAccessibleName(QStringLiteral("gitlab.example.com, tanuki")));
    ok = save(*window, folder, QStringLiteral("accounts")) && ok;

    // What a hand-edited item may hold: a user name of a megabyte, one with a
    // line break, NUL and an override, and a password in the address.
    const Account huge(Account::Provider::github, QUrl(QStringLiteral("https://api.github.com")),
                       QString(1 << 20, u'n'), QStringLiteral("t"));
    const Account broken(
        Account::Provider::gitlab,
        QUrl(QStringLiteral("https://ana:hunter2@gitlab.example.com/api/v4"), QUrl::StrictMode),
        QStringLiteral("eve\n\u202Elyn") + QChar(0) + QStringLiteral("x"), QStringLiteral("t"));
    (void)store->add(huge);
    (void)store->add(broken);
    QTest::qWait(100);
    host.click(host.byAccessibleName(QStringLiteral("api.github.com, ") + QString(255, u'n') +
                                     QChar(0x2026)));
    ok = save(*window, folder, QStringLiteral("accounts-long-name")) && ok;
    host.click(host.byAccessibleName(QStringLiteral("gitlab.example.com, eve lyn x")));
    ok = save(*window, folder, QStringLiteral("accounts-broken-name")) && ok;

    host.click(host.byAccessibleName(QStringLiteral("Add account")));
    ok = waitFor([&host] { return host.providerButton(QStringLiteral("GitLab")); }) && ok;
    ok = save(*window, folder, QStringLiteral("provider-popover")) && ok;

    const auto openSheet = [&](const QString& provider, const QString& title) {
        if (!host.providerButton(provider)) {
            host.click(host.byAccessibleName(QStringLiteral("Add account")));
            waitFor([&host, &provider] { return host.providerButton(provider); });
        }
        host.click(host.providerButton(provider));
        return waitFor([&host, &title] { return host.byText(title); });
    };
    const auto cancelSheet = [&host] {
        host.click(host.byText(QStringLiteral("Cancel")));
        waitFor([&host] { return !host.byText(QStringLiteral("Cancel")); });
    };

    ok =
        openSheet(QStringLiteral("GitHub"), QStringLiteral("Sign in to your GitHub account")) && ok;
    ok = save(*window, folder, QStringLiteral("sheet-github")) && ok;
    cancelSheet();
    ok =
        openSheet(QStringLiteral("GitLab"), QStringLiteral("Sign in to your GitLab account")) && ok;
    ok = save(*window, folder, QStringLiteral("sheet-gitlab")) && ok;
    cancelSheet();
    ok = openSheet(QStringLiteral("Bitbucket"),
                   QStringLiteral("Sign in to your Bitbucket account")) &&
         ok;
    ok = save(*window, folder, QStringLiteral("sheet-bitbucket")) && ok;

    // The tallest form with a failure text.
    host.retype(host.byAccessibleName(QStringLiteral("URL")), QStringLiteral("api.bitbucket.org"));
    host.click(host.byAccessibleName(QStringLiteral("Email")));
    host.type(QStringLiteral("bucketeer@example.com"));
    host.click(host.byAccessibleName(QStringLiteral("API token")));
    host.type(QStringLiteral("api-token"));
    host.click(host.byText(QStringLiteral("Sign in")));
    ok = save(*window, folder, QStringLiteral("sheet-bitbucket-failure")) && ok;
    cancelSheet();

    // Refused before the provider is asked: a password in the address, a space in the token.
    ok =
        openSheet(QStringLiteral("GitHub"), QStringLiteral("Sign in to your GitHub account")) && ok;
    host.retype(host.byAccessibleName(QStringLiteral("URL")),
                QStringLiteral("https://ana:hunter2@api.github.com"));
    host.click(host.byAccessibleName(QStringLiteral("Token")));
    host.type(QStringLiteral("ghp token"));
    host.click(host.byText(QStringLiteral("Sign in")));
    ok = save(*window, folder, QStringLiteral("sheet-password-in-address")) && ok;
    host.retype(host.byAccessibleName(QStringLiteral("URL")),
                QStringLiteral("https://api.github.com"));
    host.click(host.byText(QStringLiteral("Sign in")));
    ok = save(*window, folder, QStringLiteral("sheet-space-in-token")) && ok;
    cancelSheet();

    // The main queue of the fakes runs only when told, so the check stays under way.
    ok =
        openSheet(QStringLiteral("GitHub"), QStringLiteral("Sign in to your GitHub account")) && ok;
    host.click(host.byAccessibleName(QStringLiteral("Token")));
    host.type(QStringLiteral("ghp-token"));
    host.click(host.byText(QStringLiteral("Sign in")));
    ok = save(*window, folder, QStringLiteral("sheet-loading")) && ok;
    if (!ok)
        std::fprintf(stderr, "some state did not show\n");
    return ok ? 0 : 1;
}
