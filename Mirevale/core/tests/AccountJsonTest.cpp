#include "core/json/CompactJsonWriter.hpp"
#include "core/model/Account.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"

#include <QJsonDocument>
#include <QtTest>

using namespace mirevale;

namespace {

const QUuid accountID("{0f8fad5b-d9cb-469f-a165-70867728950e}");

QJsonValue parse(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

class AccountJsonTest : public QObject {
    Q_OBJECT

private slots:
    void writesKeysInFixedOrderWithEscapedSlashes() {
        const Account account(accountID, Account::Provider::github, QUrl("https://api.github.com/"),
                              "octo", "ghp_token");
        QCOMPARE(account.toJson(),
                 QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
                            R"("url":"https:\/\/api.github.com\/","token":"ghp_token",)"
                            R"("username":"octo"})"));
    }

    void writesAListOfAccounts() {
        const Account first(accountID, Account::Provider::gitlab, QUrl("https://gitlab.com/api/"),
                            "", "t1");
        const Account second(QUuid("{00000000-0000-4000-8000-00000000000a}"),
                             Account::Provider::bitbucket, QUrl("https://api.bitbucket.org/2.0/"),
                             "me", "t2");
        QCOMPARE(
            Account::listToJson({first, second}),
            QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"gitlab",)"
                       R"("url":"https:\/\/gitlab.com\/api\/","token":"t1","username":""},)"
                       R"({"id":"00000000-0000-4000-8000-00000000000A","provider":"bitbucket",)"
                       R"("url":"https:\/\/api.bitbucket.org\/2.0\/","token":"t2",)"
                       R"("username":"me"}])"));
        QCOMPARE(Account::listToJson({}), QByteArray("[]"));
    }

    // The sign-in name goes last and only where there is one, so every other
    // account is written as before.
    void writesTheSignInNameLastWhenThereIsOne() {
        const Account account(accountID, Account::Provider::bitbucket,
                              QUrl("https://api.bitbucket.org/2.0"), "carl", "ATATT-token",
                              "carl@example.com");
        QCOMPARE(
            account.toJson(),
            QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"bitbucket",)"
                       R"("url":"https:\/\/api.bitbucket.org\/2.0","token":"ATATT-token",)"
                       R"("username":"carl","signInName":"carl@example.com"})"));
        const auto read = Account::fromJson(account.toJson());
        QVERIFY(read);
        QCOMPARE(*read, account);
    }

    // The user's UUID goes after the sign-in name, again only where there is
    // one; an item stored before it was kept reads as it was.
    void writesTheUserUUIDAfterTheSignInName() {
        Account account(accountID, Account::Provider::bitbucket,
                        QUrl("https://api.bitbucket.org/2.0"), "carl", "ATATT-token",
                        "carl@example.com");
        account.userUUID = "{c0ffee00-0000-4000-8000-000000000001}";
        const QByteArray written =
            R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"bitbucket",)"
            R"("url":"https:\/\/api.bitbucket.org\/2.0","token":"ATATT-token",)"
            R"("username":"carl","signInName":"carl@example.com",)"
            R"("userUUID":"{c0ffee00-0000-4000-8000-000000000001}"})";
        QCOMPARE(account.toJson(), written);
        const auto read = Account::fromJson(written);
        QVERIFY(read);
        QCOMPARE(*read, account);
        Account withoutIt = account;
        withoutIt.userUUID.clear();
        QVERIFY(!(withoutIt == account));
        const auto nullUUID = Account::fromJson(
            withoutIt.toJson().replace("\"signInName\"", R"("userUUID":null,"signInName")"));
        QVERIFY(nullUUID);
        QCOMPARE(*nullUUID, withoutIt);
    }

    // An item written before there was a sign-in name: read as an account that
    // signs in with its user name, and written back byte for byte.
    void readsAStoredItemOfFiveKeysUnchanged() {
        const QByteArray stored =
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"bitbucket",)"
            R"("url":"https:\/\/api.bitbucket.org\/2.0","token":"app-password","username":"carl"}])";
        const auto read = Account::listFromJson(stored);
        QVERIFY(read);
        QCOMPARE(read->size(), 1);
        QCOMPARE(read->first().username, "carl");
        QCOMPARE(read->first().token, "app-password");
        QVERIFY(read->first().signInName.isEmpty());
        QCOMPARE(Account::listToJson(*read), stored);
        const auto nullName = Account::fromJson(
            QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"bitbucket",)"
                       R"("url":"https:\/\/api.bitbucket.org\/2.0","token":"t","username":"carl",)"
                       R"("signInName":null})"));
        QVERIFY(nullName);
        QVERIFY(nullName->signInName.isEmpty());
    }

    void escapesLikeTheStandardWriter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << "abc" << QByteArray(R"("abc")");
        QTest::newRow("slash") << "a/b" << QByteArray(R"("a\/b")");
        QTest::newRow("quote and backslash") << "a\"b\\c" << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("named controls") << "\b\f\n\r\t" << QByteArray(R"("\b\f\n\r\t")");
        QTest::newRow("other controls")
            << QString(QChar(0x01)) + QChar(0x1f) << QByteArray(R"("\u0001\u001f")");
        QTest::newRow("non-ASCII as UTF-8")
            << QString::fromUtf8("é€😀") << QByteArray("\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"");
        QTest::newRow("angle brackets stay") << "<&>" << QByteArray(R"("<&>")");
    }
    void escapesLikeTheStandardWriter() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        CompactJsonWriter writer;
        writer.string(text);
        QCOMPARE(writer.take(), written);
    }

    void roundTripsEveryProvider_data() {
        QTest::addColumn<int>("provider");
        QTest::addColumn<QString>("url");
        QTest::newRow("github") << int(Account::Provider::github) << "https://api.github.com/";
        QTest::newRow("gitlab self-hosted")
            << int(Account::Provider::gitlab) << "https://git.example.org:8443/api/";
        QTest::newRow("bitbucket")
            << int(Account::Provider::bitbucket) << "https://api.bitbucket.org/2.0/";
        QTest::newRow("plain http") << int(Account::Provider::gitlab) << "http://localhost:8080/";
    }
    void roundTripsEveryProvider() {
        QFETCH(int, provider);
        QFETCH(QString, url);
        const Account account(QUuid::createUuid(),
                              Account::Provider(static_cast<Account::Provider::Value>(provider)),
                              QUrl(url), "user \"name\"/x", "token/with\\odd\nchars");
        const QByteArray json = account.toJson();
        const auto read = Account::fromJson(json);
        QVERIFY2(read, qPrintable(read ? QString() : read.error().description()));
        QCOMPARE(*read, account);
        QCOMPARE(read->urlText(), url);
        QCOMPARE(read->toJson(), json);
    }

    void lowerCaseIdIsWrittenBackInUpperCase() {
        const auto read = Account::fromJson(QByteArray(
            R"({"username":"u","token":"t","url":"https:\/\/gitlab.com/","provider":"gitlab",)"
            R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e","extra":[1,2]})"));
        QVERIFY(read);
        QCOMPARE(read->id, accountID);
        QVERIFY(read->toJson().startsWith(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"));
    }

    void unreadableAccounts_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("path");
        const QByteArray good =
            R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
            R"("url":"https:\/\/api.github.com/")";
        QTest::newRow("capitalised provider")
            << QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"GitHub",)"
                          R"("url":"https:\/\/api.github.com/","token":"t","username":"u"})")
            << "provider";
        QTest::newRow("unknown provider")
            << QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"gitea",)"
                          R"("url":"https:\/\/api.github.com/","token":"t","username":"u"})")
            << "provider";
        QTest::newRow("token missing") << "{" + good + R"(,"username":"u"})"
                                       << "token";
        QTest::newRow("username null") << "{" + good + R"(,"token":"t","username":null})"
                                       << "username";
        QTest::newRow("token not a text") << "{" + good + R"(,"token":5,"username":"u"})"
                                          << "token";
        QTest::newRow("id with braces")
            << QByteArray(R"({"id":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","provider":"github",)"
                          R"("url":"https:\/\/api.github.com/","token":"t","username":"u"})")
            << "id";
        QTest::newRow("id without hyphens")
            << QByteArray(R"({"id":"0F8FAD5BD9CB469FA16570867728950E","provider":"github",)"
                          R"("url":"https:\/\/api.github.com/","token":"t","username":"u"})")
            << "id";
        QTest::newRow("id with a stray letter")
            << QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950G","provider":"github",)"
                          R"("url":"https:\/\/api.github.com/","token":"t","username":"u"})")
            << "id";
        QTest::newRow("empty url")
            << QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
                          R"("url":"","token":"t","username":"u"})")
            << "url";
        QTest::newRow("url with a space")
            << QByteArray(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
                          R"("url":"https:\/\/api.git hub.com/","token":"t","username":"u"})")
            << "url";
        QTest::newRow("signInName not a text") << "{" + good +
                                                      R"(,"token":"t","username":"u",)"
                                                      R"("signInName":["a@b.c"]})"
                                               << "signInName";
        QTest::newRow("userUUID not a text") << "{" + good +
                                                    R"(,"token":"t","username":"u",)"
                                                    R"("userUUID":7})"
                                             << "userUUID";
        QTest::newRow("not an object") << QByteArray(R"(["x"])") << "";
        QTest::newRow("not JSON") << QByteArray("{\"id\":") << "";
    }
    void unreadableAccounts() {
        QFETCH(QByteArray, json);
        QFETCH(QString, path);
        const auto read = Account::fromJson(json);
        QVERIFY(!read);
        QCOMPARE(read.error().path(), path);
        // The text names the place, never the value it found there.
        QVERIFY(!read.error().description().contains("GitHub"));
        QVERIFY(!read.error().description().contains("gitea"));
    }

    void oneBadAccountMakesTheWholeListUnreadable() {
        const QByteArray json =
            R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
            R"("url":"https:\/\/api.github.com/","token":"t","username":"u"},)"
            R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","provider":"github",)"
            R"("url":"https:\/\/api.github.com/","username":"u"}])";
        const auto read = Account::listFromJson(json);
        QVERIFY(!read);
        QCOMPARE(read.error().path(), "[1].token");
        QVERIFY(Account::listFromJson("[]"));
        QVERIFY(!Account::listFromJson("{}"));
    }

    void readsResultsIgnoringOtherKeys() {
        const auto repository = Repository::fromJson(
            parse(
                R"({"id":"aWQ=","accountID":"X","name":"team/app","url":"https:\/\/x.example/a"})"),
            "r");
        QVERIFY(repository);
        QCOMPARE(*repository, (Repository{"aWQ=", "team/app", "https://x.example/a", false}));

        const auto withoutAccount =
            Repository::fromJson(parse(R"({"id":"i","name":"n","url":"u"})"), "r");
        QVERIFY(withoutAccount);

        const auto mergeRequest = MergeRequest::fromJson(
            parse(
                R"({"id":"i","name":"Fix","url":"u","repositoryName":"team/app","isOwner":true})"),
            "m");
        QVERIFY(mergeRequest);
        QCOMPARE(*mergeRequest, (MergeRequest{"i", "Fix", "u", "team/app", true, false}));
    }

    void unreadableResults_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("mergeRequest");
        QTest::addColumn<QString>("path");
        QTest::newRow("repository without name")
            << QByteArray(R"({"id":"i","url":"u"})") << false << "x.name";
        QTest::newRow("repository id a number")
            << QByteArray(R"({"id":1,"name":"n","url":"u"})") << false << "x.id";
        QTest::newRow("merge request without repositoryName")
            << QByteArray(R"({"id":"i","name":"n","url":"u","isOwner":false})") << true
            << "x.repositoryName";
        QTest::newRow("isOwner as text")
            << QByteArray(
                   R"({"id":"i","name":"n","url":"u","repositoryName":"r","isOwner":"true"})")
            << true << "x.isOwner";
    }
    void unreadableResults() {
        QFETCH(QByteArray, json);
        QFETCH(bool, mergeRequest);
        QFETCH(QString, path);
        const QString failedAt = mergeRequest
                                     ? MergeRequest::fromJson(parse(json), "x").error().path()
                                     : Repository::fromJson(parse(json), "x").error().path();
        QCOMPARE(failedAt, path);
    }
};

QTEST_GUILESS_MAIN(AccountJsonTest)
#include "AccountJsonTest.moc"
