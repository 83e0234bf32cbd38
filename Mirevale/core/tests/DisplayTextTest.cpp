#include "core/support/DisplayText.hpp"

#include <QtTest>

using namespace mirevale;

class DisplayTextTest : public QObject {
    Q_OBJECT

private slots:
    void line_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "ana/café-finder" << 256 << "ana/café-finder";
        QTest::newRow("empty") << "" << 256 << "";
        QTest::newRow("right to left by its letters")
            << QStringLiteral("\u05E9\u05DC\u05D5\u05DD/repo") << 256
            << QStringLiteral("\u05E9\u05DC\u05D5\u05DD/repo");
        QTest::newRow("line breaks") << "a\nb\r\nc" << 256 << "a b  c";
        QTest::newRow("NUL") << QStringLiteral("ana") + QChar(0) + QStringLiteral("evil") << 256
                             << "ana evil";
        QTest::newRow("tab, escape, DEL")
            << "a\tb\x1b]52;c;\x07" + QString(QChar(0x7F)) << 256 << "a b ]52;c;  ";
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b\u009Bc") << 256 << "a b c";
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << 256 << "a b c";
        // "gnp.exe" would show as "exe.png".
        QTest::newRow("right-to-left override")
            << QStringLiteral("\u202Egnp.exe") << 256 << "gnp.exe";
        QTest::newRow("embeddings and pop")
            << QStringLiteral("\u202Aa\u202Bb\u202Dc\u202C") << 256 << "abc";
        QTest::newRow("isolates") << QStringLiteral("\u2066a\u2067b\u2068c\u2069") << 256 << "abc";
        QTest::newRow("marks") << QStringLiteral("a\u200Eb\u200Fc\u061Cd") << 256 << "abcd";
        QTest::newRow("other invisible characters stay")
            << QStringLiteral("a\u200Bb\u00ADc") << 256 << QStringLiteral("a\u200Bb\u00ADc");
        QTest::newRow("exactly the bound") << "abcd" << 4 << "abcd";
        QTest::newRow("one over the bound") << "abcde" << 4 << QStringLiteral("abc\u2026");
        QTest::newRow("cut after the changes") << "a\nbcdef" << 4 << QStringLiteral("a b\u2026");
        QTest::newRow("a surrogate pair is not split")
            << QStringLiteral("ab\U0001F600cd") << 4 << QStringLiteral("ab\u2026");
        QTest::newRow("a surrogate pair before the cut")
            << QStringLiteral("a\U0001F600cd") << 4 << QStringLiteral("a\U0001F600\u2026");
        QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + "a" + QChar(0xDC00) << 256
                                         << QStringLiteral("\uFFFDa\uFFFD");
        QTest::newRow("bound of one") << "abc" << 1 << QStringLiteral("\u2026");
    }

    void line() {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, shown);
        QCOMPARE(DisplayText::line(text, maxLength), shown);
        QVERIFY(DisplayText::line(text, maxLength).size() <= maxLength);
    }

    // A megabyte-long word comes back at the bound, read only as far as the bound.
    void aHugeTextIsCut() {
        const QString huge(1 << 20, u'x');
        const QString shown = DisplayText::line(huge, DisplayText::nameLength);
        QCOMPARE(shown.size(), DisplayText::nameLength);
        QCOMPARE(shown, QString(DisplayText::nameLength - 1, u'x') + QChar(0x2026));
    }

    void aTextThatNeedsNothingIsNotCopied() {
        const QString name = QString::fromLatin1("octocat");
        QVERIFY(DisplayText::line(name, DisplayText::nameLength).isSharedWith(name));
    }
};

QTEST_APPLESS_MAIN(DisplayTextTest)
#include "DisplayTextTest.moc"
