#include "viewmodels/search/QueryMatcher.hpp"

#include "viewmodels/search/FoldedNameIndex.hpp"

#include <QtTest>
#include <random>

using namespace mirevale;

namespace {

// The plain rule: an empty trimmed query lets everything through.
bool plainMatch(const QString& name, const QString& query) {
    const QStringView trimmed = QueryMatcher::trimmed(query);
    if (trimmed.isEmpty())
        return true;
    return QueryMatcher::matches(name, QueryMatcher::queryWords(trimmed));
}

// The same through the index the view model filters with.
bool indexMatch(const QString& name, const QString& query) {
    const QStringView trimmed = QueryMatcher::trimmed(query);
    if (trimmed.isEmpty())
        return true;
    FoldedNameIndex index;
    index.append(name);
    return index.matches(0, FoldedNameIndex::Query(QueryMatcher::queryWords(trimmed)));
}

} // namespace

class QueryMatcherTest : public QObject {
    Q_OBJECT

private slots:
    void matching_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");

        QTest::newRow("prefix") << "mirevale"
                                << "mire" << true;
        QTest::newRow("capitals in the query") << "mirevale"
                                               << "MIRE" << true;
        QTest::newRow("capitals in the name") << "Mirevale"
                                              << "mire" << true;
        QTest::newRow("accent in the name") << "Café"
                                            << "cafe" << true;
        QTest::newRow("accent in the query") << "cafe"
                                             << "CAFÉ" << true;
        QTest::newRow("decomposed accent") << "Cafe\u0301 bar"
                                           << "café" << true;
        QTest::newRow("full case folding") << "Straße"
                                           << "STRASS" << true;
        QTest::newRow("dotted capital I") << "İstanbul"
                                          << "ist" << true;
        QTest::newRow("final sigma") << "ΟΔΟΣ"
                                     << "οδος" << true;
        QTest::newRow("no width folding") << "Ｍirevale"
                                          << "mirevale" << false;
        QTest::newRow("infix refused") << "mirevale"
                                       << "reva" << false;
        QTest::newRow("each query word its own name word") << "team tools"
                                                           << "t t" << true;
        QTest::newRow("one name word for two query words") << "team"
                                                           << "t t" << false;
        QTest::newRow("repeated query word needs two words") << "team tools"
                                                             << "team team" << false;
        QTest::newRow("repeated query word, two words") << "team team"
                                                        << "team team" << true;
        QTest::newRow("longer query word first") << "ab ax"
                                                 << "a ab" << true;
        QTest::newRow("any order") << "mirevale app"
                                   << "app mire" << true;
        QTest::newRow("slash separates") << "owner/repo"
                                         << "repo" << true;
        QTest::newRow("hyphen separates") << "repo-name"
                                          << "name" << true;
        QTest::newRow("full stop separates") << "config.js"
                                             << "js" << true;
        QTest::newRow("hyphen query, slash name") << "owner/repo"
                                                  << "owner-repo" << true;
        QTest::newRow("full stop query, hyphen name") << "owner-repo"
                                                      << "owner.repo" << true;
        QTest::newRow("slash query, space name") << "owner repo"
                                                 << "owner/repo" << true;
        QTest::newRow("underscore does not separate") << "snake_case"
                                                      << "case" << false;
        QTest::newRow("underscore stays in the word") << "snake_case"
                                                      << "snake_c" << true;
        QTest::newRow("en dash does not separate") << "en–dash"
                                                   << "dash" << false;
        QTest::newRow("no-break space splits the name") << "new\u00a0tool"
                                                        << "tool" << true;
        QTest::newRow("no-break space splits the query") << "new tool"
                                                         << "tool\u00a0new" << true;
        QTest::newRow("line break splits") << "first\nsecond"
                                           << "second" << true;
        QTest::newRow("line separator splits") << "a\u2028b"
                                               << "b" << true;
        QTest::newRow("zero-width space is no space") << "a\u200bb"
                                                      << "b" << false;
        QTest::newRow("empty name") << ""
                                    << "a" << false;
        QTest::newRow("name of separators") << "/-. "
                                            << "a" << false;
        QTest::newRow("empty query") << ""
                                     << "" << true;
        QTest::newRow("spaces and tabs only") << ""
                                              << " \t " << true;
        QTest::newRow("line break only, no words") << ""
                                                   << "\n"
                                                   << true;
        QTest::newRow("separators only, no words") << "x"
                                                   << " / - . " << true;
        QTest::newRow("whole syllable") << "한국"
                                        << "한" << true;
        QTest::newRow("part of a syllable") << "한국"
                                            << "하" << false;
        QTest::newRow("emoji word") << "🚀 launch"
                                    << "🚀" << true;
        QTest::newRow("all words, one missing") << "mirevale app"
                                                << "mire web" << false;
    }
    void matching() {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(plainMatch(name, query), match);
        QCOMPARE(indexMatch(name, query), match);
    }

    void trimming_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces and tabs") << " \t query words \t "
                                         << "query words";
        QTest::newRow("other spaces") << "\u00a0q\u3000"
                                      << "q";
        QTest::newRow("line breaks stay") << "\nq\r\n"
                                          << "\nq\r\n";
        QTest::newRow("zero-width space stays") << "\u200bq"
                                                << "\u200bq";
        QTest::newRow("only spaces") << " \u2003 "
                                     << "";
    }
    void trimming() {
        QFETCH(QString, query);
        QFETCH(QString, trimmed);
        QCOMPARE(QueryMatcher::trimmed(query).toString(), trimmed);
    }

    void queryWordOrder_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("longest first") << "bb a ccc" << QStringList{"ccc", "bb", "a"};
        QTest::newRow("ties keep query order") << "cd ab ef" << QStringList{"cd", "ab", "ef"};
        QTest::newRow("separators and runs of space")
            << "x/yy--zzz. w" << QStringList{"zzz", "yy", "x", "w"};
        QTest::newRow("clusters, not code units")
            << "e\u0301e\u0301 abc" << QStringList{"abc", "e\u0301e\u0301"};
        QTest::newRow("a flag is one character") << "🇫🇷 ab" << QStringList{"ab", "🇫🇷"};
    }
    void queryWordOrder() {
        QFETCH(QString, query);
        QFETCH(QStringList, words);
        QCOMPARE(QueryMatcher::queryWords(QueryMatcher::trimmed(query)), words);
    }

    // The index decides as the plain rule does on random names and queries
    // drawn from the characters where the rules are subtle.
    void indexFollowsThePlainRule() {
        const QStringList pieces = {
            "a",  "A",  "ab", "b",      "é",      "E\u0301", "ß",  "SS", "İ", "i",
            "σ",  "ς",  "Σ",  "한",     "하",     "/",       "-",  ".",  " ", "\u00a0",
            "\t", "\n", "_",  "\u0301", "\u200b", "x",       "xy", "🚀",  "Ǆ", "ǆ",
        };
        std::mt19937 random(1606);
        const auto draw = [&](int most) {
            QString text;
            const int count = int(random() % std::uint32_t(most + 1));
            for (int i = 0; i < count; ++i)
                text += pieces.at(qsizetype(random() % std::uint32_t(pieces.size())));
            return text;
        };
        FoldedNameIndex index;
        QStringList names;
        for (int i = 0; i < 4000; ++i) {
            names.append(draw(10));
            index.append(names.back());
        }
        int matched = 0;
        for (int q = 0; q < 300; ++q) {
            const QString query = draw(5);
            const QStringView trimmed = QueryMatcher::trimmed(query);
            if (trimmed.isEmpty())
                continue;
            const QStringList words = QueryMatcher::queryWords(trimmed);
            const FoldedNameIndex::Query folded(words);
            for (qsizetype row = 0; row < names.size(); ++row) {
                const bool expected = QueryMatcher::matches(names[row], words);
                matched += expected ? 1 : 0;
                if (index.matches(row, folded) != expected)
                    QFAIL(qPrintable(QStringLiteral("name \"%1\", query \"%2\": index says %3")
                                         .arg(names[row], query)
                                         .arg(!expected)));
            }
        }
        QVERIFY(matched > 1000);
    }

    // A copied entry matches as the folded original does.
    void copiedNamesMatchAlike() {
        FoldedNameIndex first;
        first.append(QStringLiteral("Ünïcode team/tools"));
        first.append(QStringLiteral("other"));
        FoldedNameIndex second;
        second.append(QStringLiteral("zzz"));
        second.appendFrom(first, 0);
        const FoldedNameIndex::Query query(QueryMatcher::queryWords(u"tools unic"));
        QVERIFY(second.matches(1, query));
        QVERIFY(!second.matches(0, query));
    }
};

QTEST_GUILESS_MAIN(QueryMatcherTest)
#include "QueryMatcherTest.moc"
