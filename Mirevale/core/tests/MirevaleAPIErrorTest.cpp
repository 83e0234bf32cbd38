#include "core/provider/MirevaleAPIError.hpp"

#include "core/support/DisplayText.hpp"

#include <QtTest>

using namespace mirevale;

namespace {

Account account(Account::Provider provider, const QString& username) {
    return Account(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), provider,
                   QUrl("https://provider.example/api/"), username, "TOKEN-SECRET");
}

} // namespace

Q_DECLARE_METATYPE(mirevale::MirevaleAPIError)

class MirevaleAPIErrorTest : public QObject {
    Q_OBJECT

private slots:
    void userFacingTexts_data() {
        QTest::addColumn<MirevaleAPIError>("error");
        QTest::addColumn<QString>("message");
        const auto gitlab = account(Account::Provider::gitlab, "dev");
        const auto github = account(Account::Provider::github, "octo");
        const auto bitbucket = account(Account::Provider::bitbucket, "me");

        QTest::newRow("unauthorized")
            << MirevaleAPIError::unauthorized(std::nullopt)
            << "Unauthorized access, check if your account access token is still valid";
        QTest::newRow("unauthorized, account")
            << MirevaleAPIError::unauthorized(github)
            << "GitHub (octo): Unauthorized access, check if your account access token is still "
               "valid";
        // Saved with an app password (no sign-in name), which Bitbucket Cloud
        // refuses now: the text says what to do.
        QTest::newRow("unauthorized, bitbucket app password")
            << MirevaleAPIError::unauthorized(bitbucket)
            << "Bitbucket (me): Bitbucket Cloud no longer accepts app passwords: remove this "
               "account and add it again with your Atlassian account email and an API token";
        auto apiTokenAccount = bitbucket;
        apiTokenAccount.signInName = "me@example.com";
        QTest::newRow("unauthorized, bitbucket api token")
            << MirevaleAPIError::unauthorized(apiTokenAccount)
            << "Bitbucket (me): Unauthorized access, check if your account access token is still "
               "valid";
        QTest::newRow("unexpected response")
            << MirevaleAPIError::unexpectedResponse(std::nullopt, "status 502")
            << "Received unexpected provider response: status 502";
        QTest::newRow("unexpected response, account")
            << MirevaleAPIError::unexpectedResponse(bitbucket, "status 502")
            << "Bitbucket (me): Received unexpected provider response: status 502";
        QTest::newRow("invalid url")
            << MirevaleAPIError::invalidURL(std::nullopt) << "Invalid account provider URL";
        QTest::newRow("invalid url, account")
            << MirevaleAPIError::invalidURL(gitlab) << "GitLab (dev): Invalid account provider URL";
        QTest::newRow("internal error hides its message")
            << MirevaleAPIError::internalError("dial tcp: timeout", std::nullopt)
            << "Unexpected internal error occurred while fetching the results";
        QTest::newRow("internal error, account")
            << MirevaleAPIError::internalError("dial tcp: timeout", gitlab)
            << "GitLab (dev): Unexpected internal error occurred while fetching the results";
        QTest::newRow("library gave no answer")
            << MirevaleAPIError::libEmptyResponse() << "Unexpected internal error occurred";
        QTest::newRow("no errors") << MirevaleAPIError::multipleErrors({}) << "";
        QTest::newRow("two unauthorized")
            << MirevaleAPIError::multipleErrors(
                   {MirevaleAPIError::unauthorized(account(Account::Provider::github, "a")),
                    MirevaleAPIError::unauthorized(account(Account::Provider::github, "b"))})
            << "GitHub (a): Unauthorized access, check if your account access token is still "
               "valid. GitHub (b): Unauthorized access, check if your account access token is "
               "still valid. ";
        QTest::newRow("mixed, with and without account")
            << MirevaleAPIError::multipleErrors({MirevaleAPIError::invalidURL(std::nullopt),
                                                 MirevaleAPIError::invalidURL(gitlab)})
            << "Invalid account provider URL. GitLab (dev): Invalid account provider URL. ";
    }
    void userFacingTexts() {
        QFETCH(MirevaleAPIError, error);
        QFETCH(QString, message);
        QCOMPARE(error.message(), message);
        QVERIFY(!error.description().contains("SECRET"));
        QVERIFY(!error.message().contains("SECRET"));
        QVERIFY(!error.message().contains("example.com"));
    }

    void prefix() {
        QCOMPARE(MirevaleAPIError::prefixed("text", std::nullopt), "text");
        QCOMPARE(MirevaleAPIError::prefixed("text", account(Account::Provider::gitlab, "dev")),
                 "GitLab (dev): text");
        QCOMPARE(MirevaleAPIError::prefixed("text", account(Account::Provider::github, "")),
                 "GitHub (): text");
    }

    // A stored user name holds whatever the provider reported or the item was
    // edited to hold: the text after it still shows, and the name on one line.
    void theUserNameInAPrefixIsShownAsANameIs() {
        const QString huge(1 << 20, u'n');
        QCOMPARE(MirevaleAPIError::prefixed("text", account(Account::Provider::github, huge)),
                 "GitHub (" + QString(255, u'n') + QChar(0x2026) + "): text");
        QCOMPARE(
            MirevaleAPIError::prefixed("text", account(Account::Provider::github, "a\nb\u202Ec")),
            "GitHub (a bc): text");
    }

    // A failed load is logged with its description each time: what a provider
    // or a hand-edited item put in it is one line there too, bounded.
    void descriptionsBoundWhatOthersWrote_data() {
        QTest::addColumn<MirevaleAPIError>("error");
        QTest::addColumn<QString>("description");
        const QString huge(1 << 20, u'n');
        const QString name = QString(DisplayText::nameLength - 1, u'n') + QChar(0x2026);
        const QString url = QStringLiteral("https://provider.example/api/");
        const auto described = [&](const QString& username) {
            return QStringLiteral("Account(id: 0F8FAD5B-D9CB-469F-A165-70867728950E, provider: "
                                  "GitHub, url: %1, username: %2)")
                .arg(url, username);
        };
        QTest::newRow("a user name of a megabyte")
            << MirevaleAPIError::unauthorized(account(Account::Provider::github, huge))
            << "unauthorized(account: " + described(name) + ")";
        QTest::newRow("a user name with a line break and an override")
            << MirevaleAPIError::invalidURL(account(Account::Provider::github, "a\nb\u202Ec"))
            << "invalidURL(account: " + described("a bc") + ")";
        QTest::newRow("an answer of a megabyte")
            << MirevaleAPIError::unexpectedResponse(account(Account::Provider::github, "octo"),
                                                    "line\n" + huge)
            << "unexpectedResponse(account: " + described("octo") + ", msg: \"line " +
                   QString(DisplayText::textLength - 5 - 1, u'n') + QChar(0x2026) + "\")";
        QTest::newRow("the library's text with an override")
            << MirevaleAPIError::internalError("timed \u202Eout", std::nullopt)
            << "internalError(msg: \"timed out\", account: nil)";
    }
    void descriptionsBoundWhatOthersWrote() {
        QFETCH(MirevaleAPIError, error);
        QFETCH(QString, description);
        QCOMPARE(error.description(), description);
    }

    void descriptionShowsTheCaseAndNeverTheToken() {
        const auto error = MirevaleAPIError::multipleErrors(
            {MirevaleAPIError::internalError("boom", account(Account::Provider::github, "octo")),
             MirevaleAPIError::libEmptyResponse()});
        QCOMPARE(error.description(),
                 "multipleErrors([internalError(msg: \"boom\", account: Account(id: "
                 "0F8FAD5B-D9CB-469F-A165-70867728950E, provider: GitHub, url: "
                 "https://provider.example/api/, username: octo)), libEmptyResponse])");
    }
};

QTEST_GUILESS_MAIN(MirevaleAPIErrorTest)
#include "MirevaleAPIErrorTest.moc"
