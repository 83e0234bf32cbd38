#include "core/provider/AnswerReader.hpp"

#include "bridge/ListAnswer.hpp"
#include "bridge/Response.hpp"

#include "json/JsonWriter.hpp"
#include <QtTest>
#include <random>

using namespace mirevale;

namespace {

const QString repositoriesKey = QStringLiteral("repositories");
const QString mergeRequestsKey = QStringLiteral("mergeRequests");

// What the strict reader makes of an answer, as one comparable text.
template <class Item> QString strictOutcome(const QByteArray& answer, const QString& key) {
    auto read = AnswerReader::strict<Item>(answer, key);
    if (!read)
        return QStringLiteral("error: ") + read.error().description();
    return QStringLiteral("read");
}

// The scanner may leave any answer to the strict reader, but what it reads
// must be exactly what the strict reader reads.
template <class Item> void checkAgreement(const QByteArray& answer, const QString& key) {
    const auto scanned = AnswerReader::scan<Item>(answer, key.toUtf8());
    if (!scanned)
        return;
    const auto strict = AnswerReader::strict<Item>(answer, key);
    if (!strict)
        QFAIL(qPrintable(QStringLiteral("scanned an answer the strict reader refuses (%1): %2")
                             .arg(strict.error().description(), QString::fromUtf8(answer))));
    if (!(*scanned == *strict))
        QFAIL(qPrintable(QStringLiteral("the readers differ on: ") + QString::fromUtf8(answer)));
}

// Answers as the library writes them, through its own writer.
QByteArray libraryRepositoryAnswer(const std::vector<mirevale::domain::Repository>& items,
                                   const mirevale::domain::Status& error = {}) {
    json::JsonWriter writer;
    writer.beginArray();
    for (const auto& item : items)
        bridge::writeRepository(writer, item);
    writer.endArray();
    bridge::ListAnswer answer("repositories");
    answer.addList(writer.takeBuffer());
    const json::MallocText text = answer.finish(error);
    return QByteArray(text.get());
}

QByteArray libraryMergeRequestAnswer(const std::vector<mirevale::domain::MergeRequest>& items) {
    json::JsonWriter writer;
    writer.beginArray();
    for (const auto& item : items)
        bridge::writeMergeRequest(writer, item);
    writer.endArray();
    bridge::ListAnswer answer("mergeRequests");
    answer.addList(writer.takeBuffer());
    const json::MallocText text = answer.finish({});
    return QByteArray(text.get());
}

// Answers that cover what the scanner reads, for mutation.
const QList<QByteArray> seedRepositoryAnswers = {
    R"({"errors":null,"data":{"repositories":[{"id":"cjE=","accountID":"A","name":"team/one",)"
    R"("url":"https://example.com/team/one"},{"id":"cjI=","accountID":"A",)"
    R"("name":"K\u00f8benhavn \u003cdev\u003e \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t",)"
    R"("url":"https:\/\/example.com\/x"}]}})",
    R"({"errors":[{"message":"fetch: unauthorized","code":101,"accountID":"ABC"},)"
    R"({"message":"m","code":0,"accountID":"","extra":[1,-2,{"a":null,"b":[true,false]}]}],)"
    R"("data":{"other":{"x":"y"},"repositories":[{"name":"n","url":"u","id":"i","more":"ünï"}]},)"
    R"("tail":"end"})",
    " \r\n\t{ \"data\" : { \"repositories\" : null } , \"errors\" : [ ] } \n",
};

const QList<QByteArray> seedMergeRequestAnswers = {
    R"({"errors":null,"data":{"mergeRequests":[{"id":"bTE=","accountID":"A","name":"Fix & ship",)"
    R"("url":"https://x.example/1","repositoryName":"team/app","isOwner":true},)"
    R"({"id":"bTI=","accountID":"A","name":"Ça marche","url":"u","repositoryName":"r",)"
    R"("isOwner":false}]}})",
};

} // namespace

class AnswerReaderTest : public QObject {
    Q_OBJECT

private slots:
    // The answers the library writes are read by the scanner, and the same
    // way as the strict reader reads them.
    void libraryAnswersAreScanned() {
        using mirevale::domain::Error;
        const std::vector<mirevale::domain::Repository> repositories = {
            {"cjE=", "A", "team/one", "https://example.com/team/one"},
            {"cjI=", "A", "Kø <b> & \"x\" \\ \u2028 \U0001F600", "https://example.com/a?b=c&d"},
            {"cjM=", "B", "", ""},
            // A leading byte order mark stays in a name with escapes, as the strict reader keeps
            // it.
            {"cjQ=", "B", "\uFEFF<b>", ""},
        };
        for (const auto& answer :
             {libraryRepositoryAnswer(repositories), libraryRepositoryAnswer({}),
              libraryRepositoryAnswer(repositories,
                                      Error::forAccount("ABC", Error::coded("denied", 101)))}) {
            const auto scanned = AnswerReader::scan<Repository>(answer, "repositories");
            QVERIFY2(scanned, answer.constData());
            checkAgreement<Repository>(answer, repositoriesKey);
        }
        const auto scanned =
            AnswerReader::scan<Repository>(libraryRepositoryAnswer(repositories), "repositories");
        QCOMPARE(scanned->items.size(), 4);
        QCOMPARE(scanned->items[1].name, QString::fromUtf8("Kø <b> & \"x\" \\ \u2028 \U0001F600"));
        QCOMPARE(scanned->items[3].name, QStringLiteral("\uFEFF<b>"));

        const auto mergeRequests = libraryMergeRequestAnswer(
            {{"bTE=", "A", "Fix <it>", "https://x.example/1", "team/app", true},
             {"bTE=", "A", "Fix <it>", "https://x.example/1", "team/app", false}});
        QVERIFY(AnswerReader::scan<MergeRequest>(mergeRequests, "mergeRequests"));
        checkAgreement<MergeRequest>(mergeRequests, mergeRequestsKey);
    }

    // Answers the scanner leaves to the strict reader, which gives the
    // errors it always gave.
    void irregularAnswersGoToTheStrictReader_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("item without name")
            << QByteArray(R"({"data":{"repositories":[{"id":"r1","url":"u"}]}})")
            << "error: cannot read the document at data.repositories[0].name: key not found";
        QTest::newRow("name null")
            << QByteArray(R"({"data":{"repositories":[{"id":"r","name":null,"url":"u"}]}})")
            << "error: cannot read the document at data.repositories[0].name: expected a value, "
               "found null";
        QTest::newRow("unknown code")
            << QByteArray(R"({"errors":[{"message":"m","code":104,"accountID":""}]})")
            << "error: cannot read the document at errors[0].code: not a known error code";
        QTest::newRow("fractional code")
            << QByteArray(R"({"errors":[{"message":"m","code":101.5,"accountID":""}]})")
            << "error: cannot read the document at errors[0].code: expected a whole number";
        QTest::newRow("whole code with a fraction")
            << QByteArray(R"({"errors":[{"message":"m","code":101.0,"accountID":""}]})") << "read";
        QTest::newRow("data a list") << QByteArray(R"({"data":[]})")
                                     << "error: cannot read the document at data: expected an "
                                        "object";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>")
                                  << "error: cannot read the document: not valid JSON (illegal "
                                     "value at byte 1)";
        QTest::newRow("trailing garbage") << QByteArray("{} x")
                                          << "error: cannot read the "
                                             "document: not valid JSON "
                                             "(garbage at the end of the "
                                             "document at byte 3)";
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"data\":{\"repositories\":[{\"id\":\"r\xff\",\"name\":\"n\","
                          "\"url\":\"u\"}]}}")
            << "error: cannot read the document: the answer is not valid UTF-8";
        QTest::newRow("key written twice")
            << QByteArray(R"({"data":{"repositories":[{"id":"a","id":"b","name":"n","url":"u"}]}})")
            << "read";
        QTest::newRow("escaped key")
            << QByteArray(R"({"data":{"repositories":[{"i\u0064":"a","name":"n","url":"u"}]}})")
            << "read";
        QTest::newRow("lone surrogate")
            << QByteArray(R"({"data":{"repositories":[{"id":"\ud800","name":"n","url":"u"}]}})")
            << "read";
        QTest::newRow("top level a list")
            << QByteArray("[]") << "error: cannot read the document: expected an object";
    }
    void irregularAnswersGoToTheStrictReader() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        QVERIFY(!AnswerReader::scan<Repository>(answer, "repositories"));
        QCOMPARE(strictOutcome<Repository>(answer, repositoriesKey), outcome);
        // And the two together answer as the strict reader does.
        const auto read = AnswerReader::list<Repository>(answer, repositoriesKey);
        QCOMPARE(read ? QStringLiteral("read")
                      : QStringLiteral("error: ") + read.error().description(),
                 outcome);
    }

    // Random edits of valid answers: whatever the scanner accepts, the strict
    // reader accepts and reads the same.
    void mutatedAnswersReadAlike() {
        std::mt19937 random(20240611);
        const QByteArray alphabet = QByteArray("{}[],:\"\\ nultrfase0123456789.-+eEu/abXYZ\t\n") +
                                    QByteArray("\xc3\xa9\xff\x00", 4);
        const auto mutate = [&](QByteArray text) {
            const int edits = 1 + int(random() % 3);
            for (int e = 0; e < edits && !text.isEmpty(); ++e) {
                const qsizetype at = qsizetype(random() % std::uint32_t(text.size()));
                const char c = alphabet.at(qsizetype(random() % std::uint32_t(alphabet.size())));
                switch (random() % 4) {
                case 0:
                    text.remove(at, 1);
                    break;
                case 1:
                    text.insert(at, c);
                    break;
                case 2:
                    text[at] = c;
                    break;
                default: {
                    const qsizetype length = 1 + qsizetype(random() % 12);
                    text.insert(at,
                                text.mid(qsizetype(random() % std::uint32_t(text.size())), length));
                }
                }
            }
            return text;
        };
        int scanned = 0;
        for (int round = 0; round < 100000; ++round) {
            if (round % 2 == 0) {
                const QByteArray answer =
                    mutate(seedRepositoryAnswers.at(round / 2 % seedRepositoryAnswers.size()));
                checkAgreement<Repository>(answer, repositoriesKey);
                scanned += AnswerReader::scan<Repository>(answer, "repositories") ? 1 : 0;
            } else {
                const QByteArray answer = mutate(seedMergeRequestAnswers.front());
                checkAgreement<MergeRequest>(answer, mergeRequestsKey);
            }
            if (QTest::currentTestFailed())
                return;
        }
        // Many edits leave an answer readable, so the comparison had work to do.
        QVERIFY(scanned > 500);
    }
};

QTEST_GUILESS_MAIN(AnswerReaderTest)
#include "AnswerReaderTest.moc"
