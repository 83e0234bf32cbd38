#include "core/model/Account.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/model/ResultItem.hpp"
#include "testing/RecordingUrlOpener.hpp"

#include <QtTest>

using namespace mirevale;

class DomainModelTest : public QObject {
    Q_OBJECT

private slots:
    void providerRawValuesAndDisplayNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("github") << "github"
                                << "GitHub";
        QTest::newRow("gitlab") << "gitlab"
                                << "GitLab";
        QTest::newRow("bitbucket") << "bitbucket"
                                   << "Bitbucket";
    }
    void providerRawValuesAndDisplayNames() {
        QFETCH(QString, raw);
        QFETCH(QString, displayName);
        const auto provider = Account::Provider::fromRawValue(raw);
        QVERIFY(provider);
        QCOMPARE(provider->rawValue(), raw);
        QCOMPARE(provider->displayName(), displayName);
    }

    void providerFromUnknownTextIsNothing_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("capitalised") << "GitHub";
        QTest::newRow("upper case") << "GITLAB";
        QTest::newRow("empty") << "";
        QTest::newRow("padded") << " github";
        QTest::newRow("other") << "gitea";
    }
    void providerFromUnknownTextIsNothing() {
        QFETCH(QString, raw);
        QVERIFY(!Account::Provider::fromRawValue(raw));
    }

    void providersInCaseOrder() {
        QCOMPARE(Account::Provider::allCases.size(), std::size_t(3));
        QCOMPARE(Account::Provider(Account::Provider::allCases[0]).rawValue(), "github");
        QCOMPARE(Account::Provider(Account::Provider::allCases[1]).rawValue(), "gitlab");
        QCOMPARE(Account::Provider(Account::Provider::allCases[2]).rawValue(), "bitbucket");
    }

    void accountWithoutIdGetsANewRandomOne() {
        const Account first(Account::Provider::github, QUrl("https://api.github.com/"));
        const Account second(Account::Provider::github, QUrl("https://api.github.com/"));
        QVERIFY(!first.id.isNull());
        QCOMPARE(first.id.version(), QUuid::Random);
        QVERIFY(first.id != second.id);
        QVERIFY(first.username.isEmpty());
        QVERIFY(first.token.isEmpty());
    }

    void accountEqualityComparesEveryField() {
        const QUuid id = QUuid::createUuid();
        const Account account(id, Account::Provider::gitlab, QUrl("https://gitlab.com/api/"), "dev",
                              "secret");
        QCOMPARE(account, Account(id, Account::Provider::gitlab, QUrl("https://gitlab.com/api/"),
                                  "dev", "secret"));
        Account other = account;
        other.token = "another";
        QVERIFY(!(account == other));
        other = account;
        other.username = "someone";
        QVERIFY(!(account == other));
        QVERIFY(!(account == Account(QUuid::createUuid(), Account::Provider::gitlab,
                                     QUrl("https://gitlab.com/api/"), "dev", "secret")));
        QVERIFY(!(account == Account(id, Account::Provider::github, QUrl("https://gitlab.com/api/"),
                                     "dev", "secret")));
        QVERIFY(!(account == Account(id, Account::Provider::gitlab,
                                     QUrl("https://gitlab.example/api/"), "dev", "secret")));
        other = account;
        other.signInName = "dev@example.com";
        QVERIFY(!(account == other));
    }

    void accountDescriptionNeverShowsTheToken() {
        const Account account(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"),
                              Account::Provider::bitbucket,
                              QUrl("https://someone:hunter2@api.bitbucket.org/2.0/"), "someone",
                              "app-password-SECRET");
        const QString description = account.description();
        QCOMPARE(description, "Account(id: 0F8FAD5B-D9CB-469F-A165-70867728950E, provider: "
                              "Bitbucket, url: https://someone@api.bitbucket.org/2.0/, "
                              "username: someone)");
        QVERIFY(!description.contains("SECRET"));
        QVERIFY(!description.contains("hunter2"));
        // Nor the e-mail address an API token signs in with.
        Account signedInByEmail = account;
        signedInByEmail.signInName = "someone.private@example.com";
        QCOMPARE(signedInByEmail.description(), description);
    }

    void repositoryIsOneGroupWithAnEmptyHeader() {
        Repository repository{"id-1", "team/app", "https://github.com/team/app"};
        QCOMPARE(Repository::itemKind(), "repository");
        QCOMPARE(repository.section(), Repository::Section::none);
        QCOMPARE(repository.section().rawValue(), QString());
        QCOMPARE(repository.section().sortOrder(), 0);
        QCOMPARE(repository.sortRank(), 1);
        repository.pinned = true;
        QCOMPARE(repository.section(), Repository::Section::none);
        QCOMPARE(repository.sortRank(), 0);
        QCOMPARE(Repository::Section::fromRawValue(u""),
                 Repository::Section(Repository::Section::none));
        QVERIFY(!Repository::Section::fromRawValue(u"Pinned"));
    }

    void mergeRequestSection_data() {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("isOwner");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("sortOrder");
        QTest::newRow("pinned and own") << true << true << "Pinned" << 0;
        QTest::newRow("pinned, not own") << true << false << "Pinned" << 0;
        QTest::newRow("own") << false << true << "Created" << 1;
        QTest::newRow("participating") << false << false << "Participating" << 2;
    }
    void mergeRequestSection() {
        QFETCH(bool, pinned);
        QFETCH(bool, isOwner);
        QFETCH(QString, header);
        QFETCH(int, sortOrder);
        MergeRequest request{"id", "Fix it", "https://gitlab.com/x/-/merge_requests/1", "x",
                             isOwner};
        request.pinned = pinned;
        QCOMPARE(request.section().rawValue(), header);
        QCOMPARE(request.section().sortOrder(), sortOrder);
        QCOMPARE(request.sortRank(), 0);
        QCOMPARE(MergeRequest::Section::fromRawValue(header), request.section());
    }

    void mergeRequestBackInCreatedWhenUnpinned() {
        MergeRequest request{"id", "Fix it", "https://x.example/1", "x", true};
        request.pinned = true;
        QCOMPARE(request.section(), MergeRequest::Section::pinned);
        request.pinned = false;
        QCOMPARE(request.section(), MergeRequest::Section::created);
        QCOMPARE(MergeRequest::itemKind(), "mergeRequest");
        QVERIFY(!MergeRequest::Section::fromRawValue(u"created"));
    }

    void resultsDifferingOnlyInPinnedAreNotEqual() {
        Repository a{"id", "n", "https://x.example"};
        Repository b = a;
        b.pinned = true;
        QVERIFY(!(a == b));
        MergeRequest c{"id", "n", "https://x.example", "r", false};
        MergeRequest d = c;
        d.pinned = true;
        QVERIFY(!(c == d));
    }

    void openOnlyOpensWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://github.com/team/app" << true;
        QTest::newRow("http") << "http://git.example:8080/a/b?x=1#y" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://github.com/team/app" << true;
        QTest::newRow("space") << "https://github.com/team/my app" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom scheme") << "vscode://file/home/me" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("no scheme") << "github.com/team/app" << false;
        QTest::newRow("relative") << "/team/app" << false;
    }
    void openOnlyOpensWebAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        testing::RecordingUrlOpener opener;
        Repository{"id", "n", url}.open(opener);
        MergeRequest{"id", "n", url, "r", false}.open(opener);
        QCOMPARE(opener.opened.size(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(opener.opened.front(), QUrl(url));
    }
};

QTEST_GUILESS_MAIN(DomainModelTest)
#include "DomainModelTest.moc"
