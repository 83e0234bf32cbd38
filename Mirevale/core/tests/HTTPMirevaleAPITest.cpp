#include "core/provider/HTTPMirevaleAPI.hpp"

#include "core/json/DecodingError.hpp"
#include "core/provider/MirevaleAPIError.hpp"

#include <QtTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace mirevale;

namespace {

const Account github(QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"), Account::Provider::github,
                     QUrl("https://api.github.com/"), "a", "ghp_SECRET_ONE");
const Account gitlab(QUuid("{7c9e6679-7425-40de-944b-e07fc1f90ae7}"), Account::Provider::gitlab,
                     QUrl("https://gitlab.example/api/"), "dev", "glpat-SECRET-TWO");

// Stands in for the library: answers exactly the text it is given, keeps the
// requests, and counts the answers it handed out and got back.
struct FakeLibrary {
    std::optional<QByteArray> answer; // nothing: the call returns no answer
    QStringList calledFunctions;
    QList<QByteArray> requests;
    std::vector<char*> handedOut;
    std::vector<char*> released;

    HTTPMirevaleAPI::LibraryCalls calls() {
        auto function = [this](const char* name) {
            return [this, name](char* request) -> char* {
                calledFunctions.append(name);
                requests.append(QByteArray(request));
                if (!answer)
                    return nullptr;
                auto* text = static_cast<char*>(std::malloc(std::size_t(answer->size()) + 1));
                std::memcpy(text, answer->constData(), std::size_t(answer->size()) + 1);
                handedOut.push_back(text);
                return text;
            };
        };
        const auto list = [&function](const char* name) {
            return [call = function(name)](char* request, const MirevaleAPI::ShouldStop&) {
                return call(request);
            };
        };
        return {function("getAccount"), list("getRepositories"), list("getMergeRequests"),
                [this](char* text) {
                    released.push_back(text);
                    std::free(text);
                }};
    }

    bool everyAnswerReleasedOnce() const { return released == handedOut; }
};

} // namespace

class HTTPMirevaleAPITest : public QObject {
    Q_OBJECT

private slots:
    void writesTheListRequest() {
        FakeLibrary library;
        library.answer = "{}";
        const HTTPMirevaleAPI api(library.calls());
        api.getRepositories({github, gitlab});
        api.getMergeRequests({});
        QCOMPARE(library.calledFunctions, QStringList({"getRepositories", "getMergeRequests"}));
        QCOMPARE(library.requests.at(0),
                 QByteArray(R"({"accounts":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                            R"("provider":"github","url":"https:\/\/api.github.com\/",)"
                            R"("token":"ghp_SECRET_ONE","username":"a"},)"
                            R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","provider":"gitlab",)"
                            R"("url":"https:\/\/gitlab.example\/api\/","token":"glpat-SECRET-TWO",)"
                            R"("username":"dev"}]})"));
        QCOMPARE(library.requests.at(1), QByteArray(R"({"accounts":[]})"));
    }

    void listAnswers_data() {
        QTest::addColumn<std::optional<QByteArray>>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("itemIDs");
        QTest::addColumn<QString>("errorMessage"); // empty: a decoding error, or none

        using Answer = std::optional<QByteArray>;
        const QByteArray unauthorizedA =
            R"({"message":"fetch repositories: unauthorized","code":101,)"
            R"("accountID":"0F8FAD5B-D9CB-469F-A165-70867728950E"})";
        const QByteArray invalidURLDev =
            R"({"message":"invalid url","code":103,"accountID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"})";
        const QByteArray threeItems =
            R"([{"id":"r1","accountID":"x","name":"team/one","url":"https:\/\/github.com/team/one"},)"
            R"({"id":"r2","accountID":"x","name":"team/two","url":"https:\/\/github.com/team/two"},)"
            R"({"id":"r3","accountID":"x","name":"team/three","url":"https:\/\/github.com/team/three"}])";

        QTest::newRow("success, null list and null errors")
            << Answer(R"({"errors":null,"data":{"repositories":null}})") << "success"
            << QStringList() << "";
        QTest::newRow("success, empty object") << Answer("{}") << "success" << QStringList() << "";
        QTest::newRow("success, items in order")
            << Answer(R"({"errors":[],"data":{"repositories":)" + threeItems + "}}") << "success"
            << QStringList({"r1", "r2", "r3"}) << "";
        QTest::newRow("success, escapes, unknown keys and whitespace")
            << Answer(" {\"extra\":[1,{\"a\":null}],\"errors\":[],\"data\":{\"repositories\":"
                      "[{\"url\":\"https:\\/\\/x\",\"name\":\"\\u003cb\\u003e \\ud83d\\ude00\","
                      "\"id\":\"r\\u00e9\",\"more\":{\"b\":[true]}}]}}\n")
            << "success" << QStringList({QString::fromUtf8("ré")}) << "";
        QTest::newRow("success, a key written twice")
            << Answer(R"({"data":{"repositories":[{"id":"r1","name":"n","name":"m","url":"u"}]}})")
            << "success" << QStringList({"r1"}) << "";
        QTest::newRow("success, only the text before the first NUL")
            << Answer(QByteArray("{}\0garbage", 10)) << "success" << QStringList() << "";
        QTest::newRow("one error and no items is a failure")
            << Answer("{\"errors\":[" + unauthorizedA + R"(],"data":{"repositories":[]}})")
            << "failure" << QStringList()
            << "GitHub (a): Unauthorized access, check if your account access token is still valid";
        QTest::newRow("two errors and three items is partial, errors in answer order")
            << Answer("{\"errors\":[" + invalidURLDev + "," + unauthorizedA +
                      R"(],"data":{"repositories":)" + threeItems + "}}")
            << "partial" << QStringList({"r1", "r2", "r3"})
            << "GitLab (dev): Invalid account provider URL. GitHub (a): Unauthorized access, "
               "check if your account access token is still valid. ";
        QTest::newRow("errors without data")
            << Answer(R"({"errors":[{"message":"unreadable request","code":0,"accountID":""}]})")
            << "failure" << QStringList()
            << "Unexpected internal error occurred while fetching the results";
        QTest::newRow("unexpected response quotes the message")
            << Answer(R"({"errors":[{"message":"status 500: \u003cbusy\u003e","code":102,)"
                      R"("accountID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"}],"data":null})")
            << "failure" << QStringList()
            << "GitLab (dev): Received unexpected provider response: status 500: <busy>";
        QTest::newRow("lower-case account id matches no account")
            << Answer(R"({"errors":[{"message":"m","code":101,)"
                      R"("accountID":"0f8fad5b-d9cb-469f-a165-70867728950e"}]})")
            << "failure" << QStringList()
            << "Unauthorized access, check if your account access token is still valid";
        QTest::newRow("unknown code makes the answer unreadable, items or not")
            << Answer(R"({"errors":[{"message":"m","code":104,"accountID":""}],)"
                      R"("data":{"repositories":)" +
                      threeItems + "}}")
            << "failure" << QStringList() << "";
        QTest::newRow("fractional code")
            << Answer(R"({"errors":[{"message":"m","code":101.5,"accountID":""}]})") << "failure"
            << QStringList() << "";
        QTest::newRow("error without accountID")
            << Answer(R"({"errors":[{"message":"m","code":101}]})") << "failure" << QStringList()
            << "";
        QTest::newRow("item without name")
            << Answer(R"({"data":{"repositories":[{"id":"r1","url":"u"}]}})") << "failure"
            << QStringList() << "";
        QTest::newRow("data not an object")
            << Answer(R"({"data":[]})") << "failure" << QStringList() << "";
        QTest::newRow("not JSON") << Answer("<html>busy</html>") << "failure" << QStringList()
                                  << "";
        QTest::newRow("empty text") << Answer("") << "failure" << QStringList() << "";
        QTest::newRow("invalid UTF-8") << Answer("{\"data\":{\"repositories\":[{\"id\":\"r\xff\","
                                                 "\"name\":\"n\",\"url\":\"u\"}]}}")
                                       << "failure" << QStringList() << "";
        QTest::newRow("invalid UTF-8 outside strings")
            << Answer("{\"errors\":null}\xc3") << "failure" << QStringList() << "";
        QTest::newRow("no answer")
            << Answer() << "failure" << QStringList() << "Unexpected internal error occurred";
    }
    void listAnswers() {
        QFETCH(std::optional<QByteArray>, answer);
        QFETCH(QString, kind);
        QFETCH(QStringList, itemIDs);
        QFETCH(QString, errorMessage);

        FakeLibrary library;
        library.answer = answer;
        const HTTPMirevaleAPI api(library.calls());
        const auto result = api.getRepositories({github, gitlab});

        const QString resultKind = result.isSuccess()   ? "success"
                                   : result.isPartial() ? "partial"
                                                        : "failure";
        QCOMPARE(resultKind, kind);
        QStringList ids;
        if (result.value())
            for (const Repository& repository : *result.value()) {
                ids.append(repository.id);
                QVERIFY(!repository.pinned);
            }
        QCOMPARE(ids, itemIDs);
        if (result.isSuccess()) {
            QVERIFY(!result.error());
        } else if (errorMessage.isEmpty()) {
            QVERIFY(result.error()->is<DecodingError>());
        } else {
            QVERIFY(result.error()->is<MirevaleAPIError>());
            QCOMPARE(result.error()->as<MirevaleAPIError>()->message(), errorMessage);
        }
        if (result.error()) {
            QVERIFY(!result.error()->description().contains("SECRET"));
        }
        QCOMPARE(library.handedOut.size(), std::size_t(answer ? 1 : 0));
        QVERIFY(library.everyAnswerReleasedOnce());
    }

    void partialCarriesEveryConversionInOrder() {
        FakeLibrary library;
        library.answer =
            R"({"errors":[{"message":"a","code":0,"accountID":"7C9E6679-7425-40DE-944B-E07FC1F90AE7"},)"
            R"({"message":"b","code":102,"accountID":""}],)"
            R"("data":{"repositories":[{"id":"r1","name":"n","url":"u"}]}})";
        const auto result = HTTPMirevaleAPI(library.calls()).getRepositories({github, gitlab});
        QVERIFY(result.isPartial());
        const auto* error = result.error()->as<MirevaleAPIError>();
        QVERIFY(error);
        QCOMPARE(*error, MirevaleAPIError::multipleErrors(
                             {MirevaleAPIError::internalError("a", gitlab),
                              MirevaleAPIError::unexpectedResponse(std::nullopt, "b")}));
    }

    void mergeRequestsAreReadFromTheirKey() {
        FakeLibrary library;
        library.answer =
            R"({"errors":null,"data":{"mergeRequests":[{"id":"m1","accountID":"",)"
            R"("name":"Fix","url":"https:\/\/x.example/1","repositoryName":"team/app","isOwner":true},)"
            R"({"id":"m1","accountID":"","name":"Fix","url":"https:\/\/x.example/1",)"
            R"("repositoryName":"team/app","isOwner":false}]}})";
        const auto result = HTTPMirevaleAPI(library.calls()).getMergeRequests({gitlab});
        QVERIFY(result.isSuccess());
        QCOMPARE(
            *result.value(),
            (QList<MergeRequest>{{"m1", "Fix", "https://x.example/1", "team/app", true, false},
                                 {"m1", "Fix", "https://x.example/1", "team/app", false, false}}));
        QCOMPARE(library.calledFunctions, QStringList({"getMergeRequests"}));
        QVERIFY(library.everyAnswerReleasedOnce());
    }

    void tokensEchoedInAMessageAreBlottedOut() {
        FakeLibrary library;
        library.answer =
            R"({"errors":[{"message":"status 400: bad token ghp_SECRET_ONE","code":102,)"
            R"("accountID":"0F8FAD5B-D9CB-469F-A165-70867728950E"}]})";
        const auto result = HTTPMirevaleAPI(library.calls()).getRepositories({github});
        const auto* error = result.error()->as<MirevaleAPIError>();
        QCOMPARE(
            error->message(),
            "GitHub (a): Received unexpected provider response: status 400: bad token <redacted>");
        QVERIFY(!error->description().contains("SECRET"));
    }

    void accountAnswers_data() {
        QTest::addColumn<std::optional<QByteArray>>("answer");
        QTest::addColumn<QString>("username");     // the confirmed account's; empty: an error
        QTest::addColumn<QString>("errorMessage"); // empty with no user name: a decoding error
        using Answer = std::optional<QByteArray>;
        QTest::newRow("confirmed")
            << Answer(
                   R"({"errors":null,"data":{"account":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                   R"("provider":"github","url":"https:\/\/api.github.com\/","token":"ghp_SECRET_ONE",)"
                   R"("username":"octocat"}}})")
            << "octocat"
            << "";
        QTest::newRow("error wins over an account")
            << Answer(
                   R"({"errors":[{"message":"m","code":103,"accountID":"0F8FAD5B-D9CB-469F-A165-70867728950E"}],)"
                   R"("data":{"account":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                   R"("provider":"github","url":"https:\/\/api.github.com\/","token":"t","username":"o"}}})")
            << ""
            << "GitHub (a): Invalid account provider URL";
        QTest::newRow("errors alone")
            << Answer(
                   R"({"errors":[{"message":"m","code":101,"accountID":"0F8FAD5B-D9CB-469F-A165-70867728950E"}]})")
            << ""
            << "GitHub (a): Unauthorized access, check if your account access token is still valid";
        QTest::newRow("neither error nor account")
            << Answer(R"({"errors":null,"data":{"account":null}})") << ""
            << "GitHub (a): Unauthorized access, check if your account access token is still valid";
        QTest::newRow("empty object")
            << Answer("{}") << ""
            << "GitHub (a): Unauthorized access, check if your account access token is still valid";
        QTest::newRow("account with a bad provider")
            << Answer(
                   R"({"data":{"account":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                   R"("provider":"GitHub","url":"https:\/\/api.github.com\/","token":"t","username":"o"}}})")
            << ""
            << "";
        QTest::newRow("invalid UTF-8")
            << Answer("{\"errors\":[{\"message\":\"\xfe\",\"code\":0,\"accountID\":\"\"}]}") << ""
            << "";
        QTest::newRow("no answer") << Answer() << ""
                                   << "Unexpected internal error occurred";
        // No provider gives out a longer name than GitLab's 255 characters.
        const auto confirming = [](const QByteArray& username) {
            return Answer(
                R"({"errors":null,"data":{"account":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                R"("provider":"github","url":"https:\/\/api.github.com\/","token":"t","username":")" +
                username + R"("}}})");
        };
        QTest::newRow("the longest user name")
            << confirming(QByteArray(255, 'n')) << QString(255, u'n') << "";
        QTest::newRow("a longer user name")
            << confirming(QByteArray(256, 'n')) << ""
            << "GitHub (a): Received unexpected provider response: the answer's user name has 256 "
               "characters, more than any provider allows (255)";
        QTest::newRow("a user name of a megabyte")
            << confirming(QByteArray(1 << 20, 'n')) << ""
            << "GitHub (a): Received unexpected provider response: the answer's user name has "
               "1048576 characters, more than any provider allows (255)";
    }
    void accountAnswers() {
        QFETCH(std::optional<QByteArray>, answer);
        QFETCH(QString, username);
        QFETCH(QString, errorMessage);
        FakeLibrary library;
        library.answer = answer;
        const auto result = HTTPMirevaleAPI(library.calls()).getAccount(github);
        QCOMPARE(library.calledFunctions, QStringList({"getAccount"}));
        QCOMPARE(library.requests.front(),
                 QByteArray(R"({"account":{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E",)"
                            R"("provider":"github","url":"https:\/\/api.github.com\/",)"
                            R"("token":"ghp_SECRET_ONE","username":"a"}})"));
        if (!username.isEmpty()) {
            QVERIFY(result);
            QCOMPARE(result->username, username);
            QCOMPARE(result->id, github.id);
        } else {
            QVERIFY(!result);
            if (errorMessage.isEmpty()) {
                QVERIFY(result.error().is<DecodingError>());
            } else {
                QVERIFY(result.error().is<MirevaleAPIError>());
                QCOMPARE(result.error().as<MirevaleAPIError>()->message(), errorMessage);
            }
            QVERIFY(!result.error().description().contains("SECRET"));
        }
        QVERIFY(library.everyAnswerReleasedOnce());
    }

    // A Bitbucket account signs in with its e-mail address: the library gets it
    // beside the user name and answers it back, with the user name and the
    // UUID it found.
    void theSignInNameGoesToTheLibraryAndComesBack() {
        FakeLibrary library;
        library.answer = QByteArray(
            R"({"errors":null,"data":{"account":{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
            R"("provider":"bitbucket","username":"carl","signInName":"carl@example.com",)"
            R"("userUUID":"{c-1}","url":"https:\/\/api.bitbucket.org\/2.0",)"
            R"("token":"ATATT-SECRET"}}})");
        const Account sent(QUuid("{7c9e6679-7425-40de-944b-e07fc1f90ae7}"),
                           Account::Provider::bitbucket, QUrl("https://api.bitbucket.org/2.0"), "",
                           "ATATT-SECRET", "carl@example.com");
        const auto result = HTTPMirevaleAPI(library.calls()).getAccount(sent);
        QCOMPARE(library.requests.front(),
                 QByteArray(
                     R"({"account":{"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7",)"
                     R"("provider":"bitbucket","url":"https:\/\/api.bitbucket.org\/2.0",)"
                     R"("token":"ATATT-SECRET","username":"","signInName":"carl@example.com"}})"));
        QVERIFY(result);
        Account expected = sent;
        expected.username = "carl";
        expected.userUUID = "{c-1}";
        QCOMPARE(*result, expected);
    }

    void newAccountWithoutUserNameReadsWithEmptyParentheses() {
        FakeLibrary library;
        library.answer = "{}";
        const Account fresh(Account::Provider::gitlab, QUrl("https://gitlab.com/api/"), "", "t");
        const auto result = HTTPMirevaleAPI(library.calls()).getAccount(fresh);
        QCOMPARE(
            result.error().as<MirevaleAPIError>()->message(),
            "GitLab (): Unauthorized access, check if your account access token is still valid");
    }

    // Through the real library: with no accounts it has nothing to ask anyone.
    void realLibraryAnswersAnEmptyList() {
        const HTTPMirevaleAPI api;
        const auto repositories = api.getRepositories({});
        QVERIFY(repositories.isSuccess());
        QVERIFY(repositories.value()->isEmpty());
        const auto mergeRequests = api.getMergeRequests({});
        QVERIFY(mergeRequests.isSuccess());
        QVERIFY(mergeRequests.value()->isEmpty());
    }
};

QTEST_GUILESS_MAIN(HTTPMirevaleAPITest)
#include "HTTPMirevaleAPITest.moc"
