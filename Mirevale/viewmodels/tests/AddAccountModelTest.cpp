#include "viewmodels/preferences/AddAccountModel.hpp"

#include "core/accounts/KeychainStorage.hpp"
#include "core/json/DecodingError.hpp"
#include "core/logging/Log.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "platform/queues/MainQueue.hpp"
#include "platform/queues/SerialQueue.hpp"
#include "testing/CapturingLogSink.hpp"
#include "testing/FakeMirevaleAPI.hpp"
#include "testing/InMemoryKeychain.hpp"
#include "testing/ManualQueue.hpp"

#include <QSignalSpy>
#include <QtTest>
#include <condition_variable>
#include <mutex>

using namespace mirevale;
using testing::CapturingLogSink;
using testing::FakeMirevaleAPI;
using testing::InMemoryKeychain;
using testing::ManualQueue;
using State = AddAccountModel::State;

Q_DECLARE_METATYPE(mirevale::Account::Provider::Value)

namespace {

const QString key = KeychainStorage::accountsStorageKey;
const QString secret = QStringLiteral("tok-SECRET-0123456789");
// Personal rather than secret, but no log line shows it either.
const QString email = QStringLiteral("carl.private@example.com");

// A provider that answers a check only when the test lets it, and records
// the threads the checks ran on and how many ran at once.
class GatedAPI final : public MirevaleAPI {
public:
    Result<QList<Repository>> getRepositories(const QList<Account>&,
                                              const ShouldStop&) const override {
        return Result<QList<Repository>>::success({});
    }
    Result<QList<MergeRequest>> getMergeRequests(const QList<Account>&,
                                                 const ShouldStop&) const override {
        return Result<QList<MergeRequest>>::success({});
    }
    Expected<Account, AnyError> getAccount(const Account& account) const override {
        std::unique_lock lock(mutex_);
        threads_.append(QThread::currentThread());
        mostAtOnce_ = std::max(mostAtOnce_, ++running_);
        allowed_.wait(lock, [this] { return answers_ > 0; });
        --answers_;
        --running_;
        return account;
    }

    void answer() {
        const std::lock_guard lock(mutex_);
        ++answers_;
        allowed_.notify_all();
    }
    int started() const {
        const std::lock_guard lock(mutex_);
        return int(threads_.size());
    }
    QList<QThread*> threads() const {
        const std::lock_guard lock(mutex_);
        return threads_;
    }
    int mostAtOnce() const {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable allowed_;
    mutable QList<QThread*> threads_;
    mutable int running_ = 0;
    mutable int mostAtOnce_ = 0;
    mutable int answers_ = 0;
};

} // namespace

class AddAccountModelTest : public QObject {
    Q_OBJECT

private:
    std::shared_ptr<CapturingLogSink> logs;
    std::shared_ptr<InMemoryKeychain> keychain;
    std::shared_ptr<AccountStore> store;
    std::shared_ptr<FakeMirevaleAPI> api;
    std::shared_ptr<ManualQueue> mainQueue;
    std::shared_ptr<ManualQueue> worker;

    AddAccountModel::Services services() const {
        return {api, store, mainQueue, worker, Log::accounts(logs)};
    }

    std::unique_ptr<AddAccountModel> makeModel(Account::Provider provider,
                                               const QString& token = secret,
                                               const QString& signInName = {}) {
        auto model = std::make_unique<AddAccountModel>(services(), provider);
        model->setToken(token);
        model->setSignInName(signInName);
        return model;
    }

    // Both main-queue steps, the check on the worker, then its outcome.
    void runCheck() {
        mainQueue->runDue();
        worker->runAll();
        mainQueue->runDue();
    }

    QStringList accountLogLines() const {
        QStringList lines;
        for (const LogEntry& entry : logs->entries())
            lines.append(QString::number(int(entry.level)) + u' ' + entry.message);
        return lines;
    }

private slots:
    void init() {
        logs = std::make_shared<CapturingLogSink>();
        keychain = std::make_shared<InMemoryKeychain>();
        store = std::make_shared<AccountStore>(std::make_shared<KeychainStorage>(keychain, key),
                                               Log::accounts(logs));
        store->load();
        api = std::make_shared<FakeMirevaleAPI>();
        mainQueue = std::make_shared<ManualQueue>();
        worker = std::make_shared<ManualQueue>();
        logs->clear();
    }

    void startsIdleWithTheProvidersAddress_data() {
        QTest::addColumn<Account::Provider::Value>("provider");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("github") << Account::Provider::github << "https://api.github.com"
                                << "GitHub";
        QTest::newRow("gitlab") << Account::Provider::gitlab << "https://gitlab.com/api"
                                << "GitLab";
        QTest::newRow("bitbucket")
            << Account::Provider::bitbucket << "https://api.bitbucket.org/2.0"
            << "Bitbucket";
    }

    void startsIdleWithTheProvidersAddress() {
        QFETCH(Account::Provider::Value, provider);
        QFETCH(QString, url);
        QFETCH(QString, name);
        AddAccountModel model(services(), provider);
        QCOMPARE(model.url(), url);
        QCOMPARE(model.property("defaultUrl").toString(), url);
        QCOMPARE(model.property("providerName").toString(), name);
        QCOMPARE(model.property("provider").toString(), Account::Provider(provider).rawValue());
        QVERIFY(model.token().isEmpty());
        QVERIFY(model.signInName().isEmpty());
        QCOMPARE(model.state(), State::Idle);
        QVERIFY(model.failureText().isEmpty());
        QVERIFY(!model.isInputValid());
        QVERIFY(AddAccountModel::validatedURL(url).has_value());
    }

    void inputCheck_data() {
        QTest::addColumn<Account::Provider::Value>("provider");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("signInName");
        QTest::addColumn<bool>("valid");
        QTest::newRow("github, no user name needed")
            << Account::Provider::github << "https://api.github.com"
            << "t"
            << "" << true;
        QTest::newRow("gitlab, no user name needed")
            << Account::Provider::gitlab << "https://gitlab.com/api"
            << "t"
            << "" << true;
        QTest::newRow("no token") << Account::Provider::github << "https://api.github.com"
                                  << ""
                                  << "" << false;
        QTest::newRow("no address") << Account::Provider::github << ""
                                    << "t"
                                    << "" << false;
        QTest::newRow("a space is a token") << Account::Provider::github << "https://api.github.com"
                                            << " "
                                            << "" << true;
        QTest::newRow("the address is not parsed here")
            << Account::Provider::gitlab << "not an address"
            << "t"
            << "" << true;
        QTest::newRow("bitbucket without e-mail")
            << Account::Provider::bitbucket << "https://api.bitbucket.org/2.0"
            << "p"
            << "" << false;
        QTest::newRow("bitbucket with all three")
            << Account::Provider::bitbucket << "https://api.bitbucket.org/2.0"
            << "p"
            << "me@example.com" << true;
        QTest::newRow("bitbucket without token")
            << Account::Provider::bitbucket << "https://api.bitbucket.org/2.0"
            << ""
            << "me@example.com" << false;
    }

    void inputCheck() {
        QFETCH(Account::Provider::Value, provider);
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, signInName);
        QFETCH(bool, valid);
        AddAccountModel model(services(), provider);
        QSignalSpy changes(&model, &AddAccountModel::inputValidChanged);
        model.setUrl(url);
        model.setToken(token);
        model.setSignInName(signInName);
        QCOMPARE(model.isInputValid(), valid);
        QCOMPARE(model.property("inputValid").toBool(), valid);
        QCOMPARE(changes.count(), valid ? 1 : 0);
    }

    void inputValidFollowsEdits() {
        AddAccountModel model(services(), Account::Provider::github);
        QSignalSpy changes(&model, &AddAccountModel::inputValidChanged);
        model.setToken(QStringLiteral("x"));
        QVERIFY(model.isInputValid());
        model.setUrl({});
        QVERIFY(!model.isInputValid());
        model.setUrl(QStringLiteral("h"));
        QCOMPARE(changes.count(), 3);
    }

    void addressCheck_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::newRow("https") << "https://api.github.com"
                               << "api.github.com";
        QTest::newRow("path") << "https://gitlab.com/api"
                              << "gitlab.com";
        QTest::newRow("port, path, query, fragment")
            << "https://git.example.test:8443/api/v4?x=1&y=2#top"
            << "git.example.test";
        QTest::newRow("another scheme") << "http://localhost:8080"
                                        << "localhost";
        QTest::newRow("any scheme") << "git+ssh://host/x"
                                    << "host";
        QTest::newRow("user information") << "https://me@host/"
                                          << "host";
        QTest::newRow("IPv6") << "https://[::1]:8080/x"
                              << "::1";
        QTest::newRow("IPv4") << "http://127.0.0.1:9/"
                              << "127.0.0.1";
        QTest::newRow("escapes in the path") << "https://host/a%20b"
                                             << "host";
        QTest::newRow("sub-delimiters in the path") << "https://host/a;b=c,d!$'()*+&"
                                                    << "host";
        QTest::newRow("upper-case scheme") << "HTTPS://host"
                                           << "host";
        QTest::newRow("empty port") << "https://host:"
                                    << "host";
        QTest::newRow("question mark and slash in the query") << "https://host/?a=/?"
                                                              << "host";

        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("bare host") << "api.github.com"
                                   << "";
        QTest::newRow("host and port, no scheme") << "localhost:8080"
                                                  << "";
        QTest::newRow("no scheme") << "//api.github.com"
                                   << "";
        QTest::newRow("leading space") << " https://api.github.com"
                                       << "";
        QTest::newRow("trailing space") << "https://api.github.com "
                                        << "";
        QTest::newRow("trailing line feed") << "https://api.github.com\n"
                                            << "";
        QTest::newRow("space in the host") << "https://a b.com"
                                           << "";
        QTest::newRow("space in the path") << "https://host/a b"
                                           << "";
        QTest::newRow("space in the query") << "https://host/?q=a b"
                                            << "";
        QTest::newRow("no host") << "https://"
                                 << "";
        QTest::newRow("only a port") << "https://:80"
                                     << "";
        QTest::newRow("no authority") << "mailto:me@host"
                                      << "";
        QTest::newRow("empty host") << "file:///tmp"
                                    << "";
        QTest::newRow("one slash") << "https:/host"
                                   << "";
        QTest::newRow("scheme starting with a digit") << "1http://host"
                                                      << "";
        QTest::newRow("non-ASCII path") << QStringLiteral("https://host/\u00e4") << "";
        QTest::newRow("non-ASCII host") << QStringLiteral("https://b\u00fccher.de") << "";
        QTest::newRow("no-break space") << QStringLiteral("https://host/\u00a0") << "";
        QTest::newRow("second hash") << "https://host/a#b#c"
                                     << "";
        QTest::newRow("bracket in the path") << "https://host/a[b]"
                                             << "";
        QTest::newRow("bracket in the query") << "https://host?x=[1]"
                                              << "";
        QTest::newRow("bracket in the fragment") << "https://host#x["
                                                 << "";
        QTest::newRow("unclosed IPv6") << "https://[::1"
                                       << "";
        QTest::newRow("text after IPv6") << "https://[::1]x/"
                                         << "";
        QTest::newRow("malformed IPv6") << "https://[1:2:3:4:5:6:7:8:9]/"
                                        << "";
        QTest::newRow("two at signs") << "https://a@b@host"
                                      << "";
        QTest::newRow("port with letters") << "https://host:port"
                                           << "";
        QTest::newRow("two ports") << "https://host:80:90"
                                   << "";
        QTest::newRow("port out of range") << "https://host:99999"
                                           << "";
        QTest::newRow("lone percent") << "https://host/%"
                                      << "";
        QTest::newRow("short escape") << "https://host/a%2"
                                      << "";
        QTest::newRow("bad escape") << "https://host/%zz"
                                    << "";
        QTest::newRow("backslash") << "https://host/a\\b"
                                   << "";
        QTest::newRow("quote") << "https://host/a\"b"
                               << "";
        QTest::newRow("angle brackets") << "https://host/<>"
                                        << "";
        QTest::newRow("braces") << "https://host/{}"
                                << "";
        QTest::newRow("pipe") << "https://host/?q=|"
                              << "";
        QTest::newRow("backtick") << "https://host/`"
                                  << "";
        QTest::newRow("caret in the host") << "https://ho^st"
                                           << "";
        QTest::newRow("tab") << "https://host/\t"
                             << "";
        QTest::newRow("NUL") << QString(QStringLiteral("https://host/") + QChar(0)) << "";
    }

    void addressCheck() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        const auto url = AddAccountModel::validatedURL(text);
        QCOMPARE(url.has_value(), !host.isEmpty());
        if (url)
            QCOMPARE(url->host(), host);
    }

    // Refused at once: no library call, no log line.
    void anAddressWithoutSchemeFailsAtOnce_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("bare host") << "api.github.com";
        QTest::newRow("leading space") << " https://api.github.com";
    }

    void anAddressWithoutSchemeFailsAtOnce() {
        QFETCH(QString, url);
        auto model = makeModel(Account::Provider::github);
        model->setUrl(url);
        model->addAccount();
        QCOMPARE(model->state(), State::Failed);
        QCOMPARE(model->failureText(), "Invalid URL");
        QCOMPARE(mainQueue->pendingCount(), std::size_t(0));
        runCheck();
        QVERIFY(api->accountCalls().isEmpty());
        QVERIFY(logs->entries().isEmpty());
        QCOMPARE(model->url(), url);
        QCOMPARE(model->token(), secret);
    }

    // Pasted credentials bring line breaks and spaces along: those around them
    // go, and what cannot be in one gets a message that says so, at once,
    // without asking the provider. A user name and password in the address are
    // refused too: never used, they would be stored and shown.
    void credentialsAndAddressBeforeTheCheck_data() {
        QTest::addColumn<Account::Provider::Value>("provider");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("signInName");
        QTest::addColumn<QString>("failure"); // empty: checked with the provider
        QTest::addColumn<QString>("sentToken");
        QTest::addColumn<QString>("sentSignInName");
        const auto github = Account::Provider::github;
        const auto bitbucket = Account::Provider::bitbucket;
        const QString api = QStringLiteral("https://api.github.com");
        const QString bitbucketApi = QStringLiteral("https://api.bitbucket.org/2.0");
        const QString badToken = AddAccountModel::invalidTokenText;
        const QString badName = AddAccountModel::invalidSignInNameText;
        const QString userInfo = AddAccountModel::userInfoInURLText;
        QTest::newRow("a token as typed") << github << api << "ghp_a1"
                                          << ""
                                          << ""
                                          << "ghp_a1"
                                          << "";
        QTest::newRow("a line break after the token") << github << api << "ghp_a1\n"
                                                      << ""
                                                      << ""
                                                      << "ghp_a1"
                                                      << "";
        QTest::newRow("spaces around the token") << github << api << " \tghp_a1 \r\n"
                                                 << ""
                                                 << ""
                                                 << "ghp_a1"
                                                 << "";
        QTest::newRow("a space inside the token") << github << api << "ghp a1"
                                                  << "" << badToken << ""
                                                  << "";
        QTest::newRow("a line break inside the token") << github << api << "ghp\na1"
                                                       << "" << badToken << ""
                                                       << "";
        QTest::newRow("a NUL inside the token")
            << github << api << QStringLiteral("ghp") + QChar(0) + "a1"
            << "" << badToken << ""
            << "";
        QTest::newRow("a zero-width space in the token") << github << api << "ghp\u200Ba1"
                                                         << "" << badToken << ""
                                                         << "";
        QTest::newRow("a no-break space in the token") << github << api << "ghp\u00A0a1"
                                                       << "" << badToken << ""
                                                       << "";
        QTest::newRow("a token of spaces") << github << api << "   "
                                           << "" << badToken << ""
                                           << "";
        QTest::newRow("spaces around the e-mail address") << bitbucket << bitbucketApi << "ATATT1"
                                                          << " carl@example.com\n"
                                                          << ""
                                                          << "ATATT1"
                                                          << "carl@example.com";
        QTest::newRow("a space inside the e-mail address") << bitbucket << bitbucketApi << "ATATT1"
                                                           << "carl @example.com" << badName << ""
                                                           << "";
        QTest::newRow("an e-mail address of spaces") << bitbucket << bitbucketApi << "ATATT1"
                                                     << "  " << badName << ""
                                                     << "";
        QTest::newRow("a user and password in the address")
            << github << "https://ana:hunter2@api.github.com"
            << "ghp_a1"
            << "" << userInfo << ""
            << "";
        QTest::newRow("a user in the address") << github << "https://ana@api.github.com"
                                               << "ghp_a1"
                                               << "" << userInfo << ""
                                               << "";
        QTest::newRow("an empty user part") << github << "https://@api.github.com"
                                            << "ghp_a1"
                                            << "" << userInfo << ""
                                            << "";
        QTest::newRow("an @ in the path") << github << "https://api.github.com/a@b"
                                          << "ghp_a1"
                                          << ""
                                          << ""
                                          << "ghp_a1"
                                          << "";
    }
    void credentialsAndAddressBeforeTheCheck() {
        QFETCH(Account::Provider::Value, provider);
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, signInName);
        QFETCH(QString, failure);
        QFETCH(QString, sentToken);
        QFETCH(QString, sentSignInName);
        auto model = makeModel(provider, token, signInName);
        model->setUrl(url);
        api->scriptAccount(FakeMirevaleAPI::confirmingAs(QStringLiteral("carl")));
        model->addAccount();
        runCheck();
        if (!failure.isEmpty()) {
            QCOMPARE(model->state(), State::Failed);
            QCOMPARE(model->failureText(), failure);
            QVERIFY(api->accountCalls().isEmpty());
            QVERIFY(logs->entries().isEmpty());
        } else {
            QCOMPARE(model->state(), State::Success);
            QCOMPARE(api->accountCalls().size(), 1);
            QCOMPARE(api->accountCalls().first().token, sentToken);
            QCOMPARE(api->accountCalls().first().signInName, sentSignInName);
            QCOMPARE(store->accounts().first().token, sentToken);
        }
        // The fields keep what was typed.
        QCOMPARE(model->url(), url);
        QCOMPARE(model->token(), token);
        QCOMPARE(model->signInName(), signInName);
    }

    void successSavesTheProvidersCopy() {
        auto model = makeModel(Account::Provider::gitlab);
        // Any scheme with a host reaches the library.
        model->setUrl(QStringLiteral("http://git.example.test:8080/api"));
        api->scriptAccount(FakeMirevaleAPI::confirmingAs(QStringLiteral("octocat")));
        QSignalSpy states(model.get(), &AddAccountModel::stateChanged);
        model->addAccount();
        QCOMPARE(model->state(), State::Loading);
        QVERIFY(model->isLoading());

        // Two main-queue turns, then the worker: the main thread never calls the library.
        QCOMPARE(mainQueue->pendingCount(), std::size_t(1));
        mainQueue->runDue();
        QCOMPARE(worker->pendingCount(), std::size_t(1));
        QVERIFY(api->accountCalls().isEmpty());
        worker->runAll();
        QCOMPARE(api->accountCalls().size(), 1);
        QCOMPARE(model->state(), State::Loading);
        QVERIFY(store->accounts().isEmpty());
        mainQueue->runDue();

        const Account sent = api->accountCalls().first();
        QCOMPARE(sent.provider, Account::Provider::gitlab);
        QCOMPARE(sent.urlText(), "http://git.example.test:8080/api");
        QCOMPARE(sent.token, secret);
        QVERIFY(sent.username.isEmpty());
        const Account saved(sent.id, sent.provider, sent.url, QStringLiteral("octocat"), secret);
        QCOMPARE(model->state(), State::Success);
        QVERIFY(model->failureText().isEmpty());
        QCOMPARE(states.count(), 2);
        QCOMPARE(store->accounts(), QList<Account>{saved});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{saved});
        QCOMPARE(accountLogLines(), (QStringList{"6 try to add account (id: " + sent.idText() +
                                                     ", provider: GitLab, url: <private>)",
                                                 "6 account successfully added",
                                                 "5 add account (id: " + sent.idText() +
                                                     ", provider: GitLab, url: <private>)"}));
    }

    void checkFailures_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logLine"); // at error level; empty for none
        QTest::newRow("invalid URL") << "invalidURL"
                                     << "Invalid URL"
                                     << "";
        QTest::newRow("unauthorized") << "unauthorized"
                                      << "Authentication failed: invalid credentials"
                                      << "";
        QTest::newRow("unexpected response")
            << "unexpectedResponse"
            << "Authentication failed: server returned unexpected response"
            << "failed to fetch account for adding (unexpected response): "
               "unexpectedResponse(account: nil, msg: \"status 500\")";
        QTest::newRow("internal error")
            << "internalError"
            << "Authentication failed: can't connect to server"
            << "failed to fetch account for adding: internalError(msg: \"timeout\", account: nil)";
        QTest::newRow("multiple errors")
            << "multipleErrors"
            << "Authentication failed: can't connect to server"
            << "failed to fetch account for adding: multipleErrors([unauthorized(account: nil), "
               "invalidURL(account: nil)])";
        QTest::newRow("no answer") << "libEmptyResponse"
                                   << "Authentication failed: can't connect to server"
                                   << "failed to fetch account for adding: libEmptyResponse";
        QTest::newRow("unreadable answer")
            << "decoding"
            << "Authentication failed: can't connect to server"
            << "failed to fetch account for adding: " +
                   DecodingError("data", "expected an object").description();
    }

    void checkFailures() {
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(QString, logLine);
        api->scriptAccount(FakeMirevaleAPI::failingWith(makeError(error)));
        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        runCheck();
        QCOMPARE(model->state(), State::Failed);
        QCOMPARE(model->failureText(), text);
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(!keychain->item(key));
        // The fields stay as typed.
        QCOMPARE(model->url(), "https://api.github.com");
        QCOMPARE(model->token(), secret);

        const QList<LogEntry> entries = logs->entries();
        QCOMPARE(entries.size(), logLine.isEmpty() ? 1 : 2);
        QVERIFY(entries.first().message.startsWith("try to add account"));
        if (!logLine.isEmpty()) {
            QCOMPARE(entries.last().level, LogLevel::error);
            QCOMPARE(entries.last().category, "accounts");
            QCOMPARE(entries.last().message, logLine);
        }
    }

    void aFailedSaveIsReported() {
        keychain->scriptStatus(InMemoryKeychain::Operation::add, 5, QStringLiteral("denied"));
        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        runCheck();
        QCOMPARE(model->state(), State::Failed);
        QCOMPARE(model->failureText(), "Encountered an error while saving the account");
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(!keychain->item(key));
        const QStringList lines = accountLogLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(1), "6 account successfully added");
        QVERIFY(lines.at(2).startsWith("5 add account"));
        QVERIFY2(lines.at(3).startsWith("3 failed to save account: ") &&
                     lines.at(3).contains("denied"),
                 qPrintable(lines.at(3)));
    }

    // Bitbucket: the e-mail address goes to the check as the sign-in name,
    // without a user name; the account saved carries both, the user name as
    // the provider reported it.
    void aBitbucketAccountKeepsTheSignInNameBesideTheReportedUserName() {
        api->scriptAccount(FakeMirevaleAPI::confirmingAs(QStringLiteral("carl")));
        auto model = makeModel(Account::Provider::bitbucket, secret, email);
        model->addAccount();
        runCheck();

        const Account sent = api->accountCalls().first();
        QCOMPARE(sent.signInName, email);
        QVERIFY(sent.username.isEmpty());
        QCOMPARE(sent.token, secret);
        const Account saved(sent.id, Account::Provider::bitbucket, sent.url, QStringLiteral("carl"),
                            secret, email);
        QCOMPARE(model->state(), State::Success);
        QCOMPARE(store->accounts(), QList<Account>{saved});
        QCOMPARE(keychain->storedAccounts(), QList<Account>{saved});
    }

    // Preferences can be reached while onboarding runs, before the store has
    // read the keychain: the new account joins the stored ones.
    void anAccountAddedBeforeTheStoredOnesWereReadKeepsThem() {
        const Account stored(QUuid::createUuid(), Account::Provider::bitbucket,
                             QUrl(QStringLiteral("https://api.bitbucket.org/2.0")),
                             QStringLiteral("old"), QStringLiteral("old-password"));
        keychain->setItem(key, Account::listToJson({stored}));
        store = std::make_shared<AccountStore>(std::make_shared<KeychainStorage>(keychain, key),
                                               Log::accounts(logs));
        QVERIFY(store->accounts().isEmpty());

        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        runCheck();
        QCOMPARE(model->state(), State::Success);
        const Account added = api->accountCalls().first();
        QCOMPARE(store->accounts(), (QList<Account>{stored, added}));
        QCOMPARE(keychain->storedAccounts(), (QList<Account>{stored, added}));
    }

    void aStoreThatCannotReadTheKeychainSavesNothing() {
        const QByteArray item = Account::listToJson(
            {Account(Account::Provider::github, QUrl(QStringLiteral("https://api.github.com")),
                     QStringLiteral("old"), QStringLiteral("old-token"))});
        keychain->setItem(key, item);
        store = std::make_shared<AccountStore>(std::make_shared<KeychainStorage>(keychain, key),
                                               Log::accounts(logs));
        keychain->scriptStatus(InMemoryKeychain::Operation::get, 5, QStringLiteral("locked"));

        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        runCheck();
        QCOMPARE(model->failureText(), "Encountered an error while saving the account");
        QCOMPARE(keychain->item(key), item);
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(accountLogLines().last().startsWith("3 failed to save account: "));
    }

    void aModelDestroyedBeforeTheOutcomeSavesNothing_data() {
        QTest::addColumn<bool>("beforeTheCheck");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("before the check, accepted") << true << true;
        QTest::newRow("before the outcome, accepted") << false << true;
        QTest::newRow("before the check, failed") << true << false;
        QTest::newRow("before the outcome, failed") << false << false;
    }

    void aModelDestroyedBeforeTheOutcomeSavesNothing() {
        QFETCH(bool, beforeTheCheck);
        QFETCH(bool, accepted);
        if (!accepted)
            api->scriptAccount(FakeMirevaleAPI::failingWith(makeError("unexpectedResponse")));
        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        if (beforeTheCheck)
            model.reset();
        mainQueue->runDue();
        worker->runAll();
        model.reset();
        mainQueue->runDue();

        // Once started, the check runs to its end and its outcome is logged.
        QCOMPARE(api->accountCalls().size(), 1);
        QVERIFY(store->accounts().isEmpty());
        QVERIFY(!keychain->item(key));
        const QStringList lines = accountLogLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().startsWith(
            accepted ? QStringLiteral("6 account successfully added")
                     : QStringLiteral("3 failed to fetch account for adding")));
    }

    // The store tells the views of the new list inside the save; a view that
    // lets go of the model then must not leave it half-updated.
    void aModelReleasedWhileTheStoreSavesIsLeftAlone() {
        auto model = makeModel(Account::Provider::github);
        QObject context;
        connect(store.get(), &AccountStore::accountsChanged, &context, [&model] { model.reset(); });
        model->addAccount();
        runCheck();
        QVERIFY(!model);
        QCOMPARE(store->accounts().size(), 1);
    }

    void twoAttemptsInARow_data() {
        QTest::addColumn<bool>("firstAccepted");
        QTest::addColumn<bool>("secondAccepted");
        QTest::newRow("refused, then accepted") << false << true;
        QTest::newRow("accepted, then refused") << true << false;
        QTest::newRow("both accepted") << true << true;
    }

    // Each runs to its end with an id of its own, each accepted one is saved,
    // and the later outcome decides the state.
    void twoAttemptsInARow() {
        QFETCH(bool, firstAccepted);
        QFETCH(bool, secondAccepted);
        for (const bool accepted : {firstAccepted, secondAccepted}) {
            api->scriptAccount(accepted ? FakeMirevaleAPI::confirmingAs(QStringLiteral("me"))
                                        : FakeMirevaleAPI::failingWith(makeError("unauthorized")));
        }
        auto model = makeModel(Account::Provider::github);
        model->addAccount();
        model->addAccount();
        QCOMPARE(model->state(), State::Loading);
        runCheck();

        const QList<Account> calls = api->accountCalls();
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls.at(0).id != calls.at(1).id);
        QList<QUuid> expected;
        if (firstAccepted)
            expected.append(calls.at(0).id);
        if (secondAccepted)
            expected.append(calls.at(1).id);
        QList<QUuid> saved;
        for (const Account& account : store->accounts())
            saved.append(account.id);
        QCOMPARE(saved, expected);
        QCOMPARE(model->state(), secondAccepted ? State::Success : State::Failed);
    }

    // Neither a token nor the e-mail address it signs in with reaches a log
    // line, whatever happens, even when an error carries the account.
    void noCredentialInAnyLogLine() {
        const QStringList errors{"invalidURL",    "unauthorized",     "unexpectedResponse",
                                 "internalError", "multipleErrors",   "libEmptyResponse",
                                 "decoding",      "accountInTheError"};
        for (const QString& error : errors)
            api->scriptAccount(FakeMirevaleAPI::failingWith(makeError(error)));
        api->scriptAccount(FakeMirevaleAPI::confirmingAs(QStringLiteral("me")));
        auto model = makeModel(Account::Provider::bitbucket, secret, email);
        for (qsizetype i = 0; i <= errors.size(); ++i) {
            model->addAccount();
            runCheck();
        }
        QCOMPARE(model->state(), State::Success);
        keychain->scriptStatus(InMemoryKeychain::Operation::add, 5, QStringLiteral("denied"));
        model->addAccount();
        runCheck();
        model->addAccount();
        model.reset();
        runCheck();

        QVERIFY(logs->entries().size() > 20);
        for (const LogEntry& entry : logs->entries())
            QVERIFY2(!entry.message.contains(secret) && !entry.message.contains(email),
                     qPrintable(entry.message));
    }

    // With the real queues: the main thread keeps turning while the provider
    // has not answered, and attempts take the worker one after the other.
    void theCheckLeavesTheMainThreadFree() {
        const auto gated = std::make_shared<GatedAPI>();
        const auto main = std::make_shared<platform::MainQueue>();
        const auto serial =
            std::make_shared<platform::SerialQueue>(QStringLiteral("account-check"));
        AddAccountModel model({gated, store, main, serial, Log::accounts(logs)},
                              Account::Provider::github);
        model.setToken(secret);
        model.addAccount();
        model.addAccount();

        QTRY_COMPARE(gated->started(), 1); // spins the main thread's event loop meanwhile
        QCOMPARE(model.state(), State::Loading);
        bool turned = false;
        QTimer::singleShot(0, &model, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        QCOMPARE(gated->started(), 1);

        gated->answer();
        QTRY_COMPARE(store->accounts().size(), 1);
        QTRY_COMPARE(gated->started(), 2);
        gated->answer();
        QTRY_COMPARE(store->accounts().size(), 2);
        QCOMPARE(model.state(), State::Success);
        QCOMPARE(gated->mostAtOnce(), 1);
        const QList<QThread*> threads = gated->threads();
        QVERIFY(threads.at(0) != QThread::currentThread());
        QCOMPARE(threads.at(1), threads.at(0));
    }

private:
    AnyError makeError(const QString& name) const {
        const Account withToken(Account::Provider::bitbucket,
                                QUrl(QStringLiteral("https://api.bitbucket.org/2.0")),
                                QStringLiteral("me"), secret, email);
        if (name == "invalidURL")
            return MirevaleAPIError::invalidURL(std::nullopt);
        if (name == "unauthorized")
            return MirevaleAPIError::unauthorized(std::nullopt);
        if (name == "unexpectedResponse")
            return MirevaleAPIError::unexpectedResponse(std::nullopt, QStringLiteral("status 500"));
        if (name == "internalError")
            return MirevaleAPIError::internalError(QStringLiteral("timeout"), std::nullopt);
        if (name == "multipleErrors")
            return MirevaleAPIError::multipleErrors({MirevaleAPIError::unauthorized(std::nullopt),
                                                     MirevaleAPIError::invalidURL(std::nullopt)});
        if (name == "libEmptyResponse")
            return MirevaleAPIError::libEmptyResponse();
        if (name == "accountInTheError")
            return MirevaleAPIError::multipleErrors(
                {MirevaleAPIError::unexpectedResponse(withToken, QStringLiteral("status 502")),
                 MirevaleAPIError::internalError(QStringLiteral("reset"), withToken)});
        return DecodingError(QStringLiteral("data"), QStringLiteral("expected an object"));
    }
};

QTEST_GUILESS_MAIN(AddAccountModelTest)
#include "AddAccountModelTest.moc"
