#pragma once

#include "core/accounts/KeychainStorage.hpp"
#include "core/events/NotificationCenter.hpp"
#include "core/events/NotificationName.hpp"
#include "core/events/SettingsView.hpp"
#include "core/logging/Log.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "platform/desktop/XdgAutostart.hpp"
#include "platform/queues/MainQueue.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeMirevaleAPI.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/InMemoryUserDefaults.hpp"
#include "testing/ManualQueue.hpp"
#include "ui/preferences/PreferencesServices.hpp"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <stdexcept>

namespace mirevale::testing {

// What the preferences views' tests set up and look at from QML, as "preferences":
// a provider whose answers the test scripts, the real account store over an
// in-memory keychain, checks that run only when the test says, the autostart
// entry in a temporary configuration folder, and the logs.
class PreferencesTestBench : public QObject {
    Q_OBJECT

public:
    explicit PreferencesTestBench(std::shared_ptr<NotificationCenter> center,
                                  QObject* parent = nullptr)
        : QObject(parent)
        , center_(std::move(center)) {
        // Before anything reads it: the entry goes to a folder of this test.
        qputenv("XDG_CONFIG_HOME", configHome_.path().toLocal8Bit());
    }

    ui::PreferencesServices::Services services() {
        return {.addAccount =
                    [this] {
                        return AddAccountModel::Services{.mirevaleAPI = api_,
                                                         .accountStore = store_,
                                                         .mainQueue = mainQueue_,
                                                         .checkQueue = checkQueue_,
                                                         .logger = Log::accounts(logs_)};
                    },
                .accountStore = [this] { return store_; },
                .launchAtLogin = autostart_,
                .generalLogger = Log::general(logs_),
                .globalShortcuts = nullptr};
    }

    // Back to no accounts, no scripts, no logs, no entry.
    Q_INVOKABLE void reset() {
        for (const Account& account : store_->accounts())
            store_->remove(account.id);
        checkQueue_->runAll();
        // A fresh provider forgets the calls and the answers not given yet.
        api_ = std::make_shared<FakeMirevaleAPI>();
        logs_->clear();
        QFile::remove(platform::XdgAutostart::entryPath());
        QDir(configHome_.path()).removeRecursively();
        QDir().mkpath(configHome_.path());
    }

    // The provider's next answer to an account check: "confirm:<user name>",
    // "unauthorized", "unexpectedResponse" or "cannotConnect".
    Q_INVOKABLE void scriptAccountAnswer(const QString& answer) {
        if (answer.startsWith(QStringLiteral("confirm:")))
            api_->scriptAccount(FakeMirevaleAPI::confirmingAs(answer.section(u':', 1)));
        else if (answer == QStringLiteral("unauthorized"))
            api_->scriptAccount(
                FakeMirevaleAPI::failingWith(MirevaleAPIError::unauthorized(std::nullopt)));
        else if (answer == QStringLiteral("unexpectedResponse"))
            api_->scriptAccount(FakeMirevaleAPI::failingWith(
                MirevaleAPIError::unexpectedResponse(std::nullopt, QStringLiteral("status 500"))));
        else
            api_->scriptAccount(FakeMirevaleAPI::failingWith(
                MirevaleAPIError::internalError(QStringLiteral("timeout"), std::nullopt)));
    }

    // Checks waiting for the provider, and letting them run.
    Q_INVOKABLE int pendingChecks() const { return int(checkQueue_->pendingCount()); }
    Q_INVOKABLE void runChecks() { checkQueue_->runAll(); }
    Q_INVOKABLE int accountChecks() const { return int(api_->accountCalls().size()); }
    Q_INVOKABLE QString lastCheckedUrl() const {
        const auto calls = api_->accountCalls();
        return calls.isEmpty() ? QString() : calls.last().urlText();
    }
    Q_INVOKABLE QString lastCheckedSignInName() const {
        const auto calls = api_->accountCalls();
        return calls.isEmpty() ? QString() : calls.last().signInName;
    }
    // Whether the last check sent this token; the token itself never leaves.
    Q_INVOKABLE bool lastCheckSentToken(const QString& token) const {
        const auto calls = api_->accountCalls();
        return !calls.isEmpty() && calls.last().token == token;
    }

    // The accounts as the keychain item holds them: "provider url username".
    Q_INVOKABLE QStringList storedAccounts() const {
        QStringList accounts;
        try {
            for (const Account& account : keychain_->storedAccounts())
                accounts.append(account.provider.rawValue() + u' ' + account.urlText() + u' ' +
                                account.username);
        } catch (const std::runtime_error&) {
            return {QStringLiteral("<unreadable>")};
        }
        return accounts;
    }

    // An account already in the store, as if added earlier; its id.
    Q_INVOKABLE QString addStoredAccount(const QString& provider, const QString& url,
                                         const QString& username) {
        const Account account(*Account::Provider::fromRawValue(provider), QUrl(url), username,
                              QStringLiteral("stored-token"));
        if (const auto error = store_->add(account))
            qFatal("cannot store an account: %s", qPrintable(error->description()));
        return account.idText();
    }
    Q_INVOKABLE void removeStoredAccount(const QString& id) {
        store_->remove(*Account::parseUuidText(id));
    }

    // Whether any log line holds the text, as the journal would get it.
    Q_INVOKABLE bool logsMention(const QString& text) const {
        const QStringList messages = logs_->messages();
        return std::any_of(messages.cbegin(), messages.cend(),
                           [&text](const QString& message) { return message.contains(text); });
    }
    Q_INVOKABLE QStringList logMessages() const { return logs_->messages(); }

    // "Settings.switchTab" with a tab, as other parts of the application post it.
    Q_INVOKABLE void postSwitchTab(mirevale::SettingsView::Tab tab) {
        center_->post(NotificationName::settingsSwitchTab, tab);
    }
    // "Settings.switchTab" with an object that is not a tab, or with none.
    Q_INVOKABLE void postSwitchTabWithNumber(int number) {
        center_->post(NotificationName::settingsSwitchTab, number);
    }
    Q_INVOKABLE void postSwitchTabWithText(const QString& text) {
        center_->post(NotificationName::settingsSwitchTab, text);
    }
    Q_INVOKABLE void postSwitchTabWithoutObject() {
        center_->post(NotificationName::settingsSwitchTab);
    }

    // The autostart entry's text; empty when there is none.
    Q_INVOKABLE QString autostartEntry() const {
        QFile entry(platform::XdgAutostart::entryPath());
        return entry.open(QIODevice::ReadOnly) ? QString::fromUtf8(entry.readAll()) : QString();
    }
    Q_INVOKABLE bool autostartEntryExists() const {
        return QFile::exists(platform::XdgAutostart::entryPath());
    }
    Q_INVOKABLE QString autostartEntryPath() const { return platform::XdgAutostart::entryPath(); }
    Q_INVOKABLE QString configHome() const { return configHome_.path(); }
    // Writes and removes the entry behind the view's back, as another program might.
    Q_INVOKABLE void writeAutostartEntryElsewhere() {
        (void)platform::XdgAutostart(QStringLiteral("/usr/bin/true")).setEnabled(true);
    }
    Q_INVOKABLE void removeAutostartEntryElsewhere() {
        QFile::remove(platform::XdgAutostart::entryPath());
    }
    // A file where the entry's folder belongs, so that writing the entry fails.
    Q_INVOKABLE void blockAutostartFolder() {
        QDir(configHome_.path() + QStringLiteral("/autostart")).removeRecursively();
        QFile blocker(configHome_.path() + QStringLiteral("/autostart"));
        if (!blocker.open(QIODevice::WriteOnly))
            qFatal("cannot block the autostart folder");
    }

private:
    QTemporaryDir configHome_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<testing::CapturingLogSink> logs_ =
        std::make_shared<testing::CapturingLogSink>();
    std::shared_ptr<testing::InMemoryKeychain> keychain_ =
        std::make_shared<testing::InMemoryKeychain>();
    std::shared_ptr<AccountStore> store_ = std::make_shared<AccountStore>(
        std::make_shared<KeychainStorage>(keychain_, KeychainStorage::accountsStorageKey),
        Log::accounts(logs_));
    std::shared_ptr<FakeMirevaleAPI> api_ = std::make_shared<FakeMirevaleAPI>();
    std::shared_ptr<TaskQueue> mainQueue_ = std::make_shared<platform::MainQueue>();
    std::shared_ptr<testing::ManualQueue> checkQueue_ = std::make_shared<testing::ManualQueue>();
    std::shared_ptr<platform::XdgAutostart> autostart_ =
        std::make_shared<platform::XdgAutostart>(QStringLiteral("/opt/Mirevale Test/mirevale"));
};

} // namespace mirevale::testing
