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

    // What a provider may put in a result's address: only a web address is
    // opened or copied, and then in its normal form.
    void openOnlyOpensWebAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("normalized"); // empty: refused
        QTest::newRow("https") << "https://github.com/team/app"
                               << "https://github.com/team/app";
        QTest::newRow("http") << "http://git.example:8080/a/b?x=1#y"
                              << "http://git.example:8080/a/b?x=1#y";
        QTest::newRow("scheme and host in capitals") << "HTTPS://GitHub.com/team/app"
                                                     << "https://github.com/team/app";
        QTest::newRow("letters outside ASCII") << "https://gitlab.test/bea/crème"
                                               << "https://gitlab.test/bea/cr%C3%A8me";
        QTest::newRow("an escaped line break stays escaped") << "https://a.test/x%0Ay"
                                                             << "https://a.test/x%0Ay";
        QTest::newRow("at the length bound")
            << "https://a.test/" + QString(maxResultItemUrlLength - 15, u'x')
            << "https://a.test/" + QString(maxResultItemUrlLength - 15, u'x');
        QTest::newRow("space") << "https://github.com/team/my app"
                               << "";
        QTest::newRow("line break and a command") << "https://github.com/team/app\nrm -rf ~"
                                                  << "";
        QTest::newRow("terminal escape") << "https://github.com/a\x1b]52;c;aGk=\x07"
                                         << "";
        QTest::newRow("a right-to-left override is escaped")
            << "https://github.com/\u202Egnp.exe"
            << "https://github.com/%E2%80%AEgnp.exe";
        QTest::newRow("user and password") << "https://ana:secret@github.com/team/app"
                                           << "";
        QTest::newRow("a host before an @") << "https://github.com@evil.test/team/app"
                                            << "";
        QTest::newRow("over the length bound")
            << "https://a.test/" + QString(maxResultItemUrlLength - 14, u'x') << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "";
        QTest::newRow("custom scheme") << "vscode://file/home/me"
                                       << "";
        QTest::newRow("javascript") << "javascript:alert(1)"
                                    << "";
        QTest::newRow("no host") << "https:///path"
                                 << "";
        QTest::newRow("no scheme") << "github.com/team/app"
                                   << "";
        QTest::newRow("relative") << "/team/app"
                                  << "";
    }
    void openOnlyOpensWebAddresses() {
        QFETCH(QString, url);
        QFETCH(QString, normalized);
        const auto address = resultItemWebAddress(url);
        QCOMPARE(address ? address->toString(QUrl::FullyEncoded) : QString(), normalized);
        testing::RecordingUrlOpener opener;
        QCOMPARE(Repository({"id", "n", url}).open(opener), !normalized.isEmpty());
        QCOMPARE(MergeRequest({"id", "n", url, "r", false}).open(opener), !normalized.isEmpty());
        QCOMPARE(opener.opened.size(), normalized.isEmpty() ? 0 : 2);
        if (!normalized.isEmpty())
            QCOMPARE(opener.opened.front().toString(QUrl::FullyEncoded), normalized);
    }
};

QTEST_GUILESS_MAIN(DomainModelTest)
#include "DomainModelTest.moc"
