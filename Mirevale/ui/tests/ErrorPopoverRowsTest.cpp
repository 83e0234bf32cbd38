#include "ui/panel/ErrorPopoverRows.hpp"

#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "ui/tests/ScriptedSearchViewModel.hpp"

#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;
using Row = ErrorPopoverRows::Row;

Q_DECLARE_METATYPE(mirevale::AnyError)

namespace {

Account account(Account::Provider provider, const QString& username) {
    return Account(provider, QUrl("https://example.com/api"), username, "secret-token");
}

const QString unauthorized =
    QStringLiteral("Unauthorized access, check if your account access token is still valid");
const QString internal = QStringLiteral(
    "An internal error occurred. Try restarting application, or contact the support.");

} // namespace

// From a failed load's error to the rows of the error popover: the texts in
// order, and which of them a divider follows.
class ErrorPopoverRowsTest : public QObject {
    Q_OBJECT

private slots:
    void rows_data() {
        QTest::addColumn<AnyError>("error");
        QTest::addColumn<QList<Row>>("rows");
        const auto github = account(Account::Provider::github, "octocat");
        const auto gitlab = account(Account::Provider::gitlab, "marta");
        const auto bitbucket = account(Account::Provider::bitbucket, "teamcity");
        using E = MirevaleAPIError;

        QTest::newRow("two accounts failed")
            << AnyError(E::multipleErrors({E::unauthorized(github), E::invalidURL(gitlab)}))
            << QList<Row>{{"GitHub (octocat): " + unauthorized, true},
                          {"GitLab (marta): Invalid account provider URL", false}};
        QTest::newRow("three, the first and the last alike")
            << AnyError(E::multipleErrors(
                   {E::unauthorized(github), E::invalidURL(bitbucket), E::unauthorized(github)}))
            << QList<Row>{{"GitHub (octocat): " + unauthorized, false},
                          {"Bitbucket (teamcity): Invalid account provider URL", true},
                          {"GitHub (octocat): " + unauthorized, false}};
        QTest::newRow("two alike, then another")
            << AnyError(E::multipleErrors(
                   {E::invalidURL(gitlab), E::invalidURL(gitlab), E::unauthorized(github)}))
            << QList<Row>{{"GitLab (marta): Invalid account provider URL", true},
                          {"GitLab (marta): Invalid account provider URL", true},
                          {"GitHub (octocat): " + unauthorized, false}};
        QTest::newRow("several with a single error")
            << AnyError(E::multipleErrors({E::unauthorized(gitlab)}))
            << QList<Row>{{"GitLab (marta): " + unauthorized, false}};
        QTest::newRow("a single provider failure")
            << AnyError(E::unauthorized(github))
            << QList<Row>{{"GitHub (octocat): " + unauthorized, false}};
        QTest::newRow("an unexpected answer")
            << AnyError(E::unexpectedResponse(bitbucket, "HTTP 502"))
            << QList<Row>{{"Bitbucket (teamcity): Received unexpected provider response: HTTP 502",
                           false}};
        QTest::newRow("the library gave no answer")
            << AnyError(E::libEmptyResponse())
            << QList<Row>{{"Unexpected internal error occurred", false}};
        QTest::newRow("another kind of error")
            << AnyError(testing::ForeignError{}) << QList<Row>{{internal, false}};
        QTest::newRow("no accounts: the message, no popover")
            << AnyError(DataLoaderError(DataLoaderError::noAccounts)) << QList<Row>{};
    }

    void rows() {
        QFETCH(AnyError, error);
        QFETCH(QList<Row>, rows);
        testing::ScriptedSearchViewModel model;
        model.failWith(error);
        const QList<Row> shown = ErrorPopoverRows::of(model.errorMessages());
        QCOMPARE(shown.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(shown[i].text, rows[i].text);
            QCOMPARE(shown[i].divider, rows[i].divider);
        }
        for (const Row& row : shown)
            QVERIFY(!row.text.contains("secret-token"));
    }

    void qmlGetsTextsAndDividers() {
        const QVariantList rows = ErrorPopoverRows::rows({"a", "b", "a"});
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].toMap().value("text").toString(), QStringLiteral("b"));
        QCOMPARE(rows[1].toMap().value("divider").toBool(), true);
        QCOMPARE(rows[2].toMap().value("divider").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(ErrorPopoverRowsTest)
#include "ErrorPopoverRowsTest.moc"
