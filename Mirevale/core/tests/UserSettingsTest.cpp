#include "core/settings/UserSettings.hpp"

#include "platform/storage/SettingsUserDefaults.hpp"
#include "testing/InMemoryUserDefaults.hpp"

#include <QTemporaryDir>
#include <QtTest>

using namespace mirevale;

class UserSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void expiration_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: missing
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("missing") << QVariant() << qint64(300);
        QTest::newRow("zero") << QVariant(0) << qint64(300);
        QTest::newRow("negative") << QVariant(-5) << qint64(300);
        QTest::newRow("one") << QVariant(1) << qint64(1);
        QTest::newRow("an hour") << QVariant(qint64(3600)) << qint64(3600);
        QTest::newRow("written as text") << QVariant("120") << qint64(120);
        QTest::newRow("text zero") << QVariant("0") << qint64(300);
        QTest::newRow("not a number") << QVariant("soon") << qint64(300);
        QTest::newRow("fraction") << QVariant(2.5) << qint64(300);
        QTest::newRow("a list") << QVariant(QStringList{"1", "2"}) << qint64(300);
    }
    void expiration() {
        QFETCH(QVariant, stored);
        QFETCH(qint64, seconds);
        auto defaults = std::make_shared<testing::InMemoryUserDefaults>();
        if (stored.isValid())
            defaults->set("searchPanelStateExpirationInSeconds", stored);
        QCOMPARE(UserSettings(defaults).searchPanelStateExpirationInSeconds(), seconds);
    }

    void agreementIsFalseUntilAccepted() {
        auto defaults = std::make_shared<testing::InMemoryUserDefaults>();
        UserSettings settings(defaults);
        QVERIFY(!settings.hasAgreedWithEULA());
        settings.setHasAgreedWithEULA(true);
        QVERIFY(settings.hasAgreedWithEULA());
        QCOMPARE(defaults->object("hasAgreedWithEULA"), QVariant(true));
        settings.setHasAgreedWithEULA(false);
        QVERIFY(!settings.hasAgreedWithEULA());
    }

    void tolerantReaders_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("boolean"); // invalid: nothing
        QTest::addColumn<QVariant>("integer");
        QTest::addColumn<QVariant>("strings");
        QTest::newRow("bool") << QVariant(true) << QVariant(true) << QVariant() << QVariant();
        QTest::newRow("text true")
            << QVariant("true") << QVariant(true) << QVariant() << QVariant(QStringList{"true"});
        QTest::newRow("text false")
            << QVariant("false") << QVariant(false) << QVariant() << QVariant(QStringList{"false"});
        QTest::newRow("text 1") << QVariant("1") << QVariant(true) << QVariant(qint64(1))
                                << QVariant(QStringList{"1"});
        QTest::newRow("number") << QVariant(42) << QVariant(true) << QVariant(qint64(42))
                                << QVariant();
        QTest::newRow("one text is a one-item list")
            << QVariant("aWQ=") << QVariant() << QVariant() << QVariant(QStringList{"aWQ="});
        QTest::newRow("list") << QVariant(QStringList{"a", "b"}) << QVariant() << QVariant()
                              << QVariant(QStringList{"a", "b"});
        QTest::newRow("list of variants") << QVariant(QVariantList{"a", "b"}) << QVariant()
                                          << QVariant() << QVariant(QStringList{"a", "b"});
        QTest::newRow("list with a number")
            << QVariant(QVariantList{"a", 1}) << QVariant() << QVariant() << QVariant();
        QTest::newRow("missing") << QVariant() << QVariant() << QVariant() << QVariant();
    }
    void tolerantReaders() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, boolean);
        QFETCH(QVariant, integer);
        QFETCH(QVariant, strings);
        const auto b = UserDefaults::toBoolean(stored);
        QCOMPARE(b ? QVariant(*b) : QVariant(), boolean);
        const auto i = UserDefaults::toInteger(stored);
        QCOMPARE(i ? QVariant(*i) : QVariant(), integer);
        const auto s = UserDefaults::toStringArray(stored);
        QCOMPARE(s ? QVariant(*s) : QVariant(), strings);
    }

    // What another run of the application finds in the file: no value types.
    void readsASettingsFileWrittenEarlier() {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString path = directory.filePath("earlier.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nhasAgreedWithEULA=true\nsearchPanelStateExpirationInSeconds=45\n"
                   "pinnedResults.repository=\"aWQ=\"\npinnedResults.mergeRequest=a, b\n");
        file.close();

        auto defaults = std::make_shared<platform::SettingsUserDefaults>(path);
        const UserSettings settings(defaults);
        QVERIFY(settings.hasAgreedWithEULA());
        QCOMPARE(settings.searchPanelStateExpirationInSeconds(), qint64(45));
        QCOMPARE(defaults->stringArray("pinnedResults.repository"), QStringList{"aWQ="});
        QCOMPARE(defaults->stringArray("pinnedResults.mergeRequest"), (QStringList{"a", "b"}));
        QCOMPARE(defaults->allKeys().size(), 4);
    }

    void writesThroughAtOnce() {
        QTemporaryDir directory;
        const QString path = directory.filePath("through.conf");
        auto defaults = std::make_shared<platform::SettingsUserDefaults>(path);
        UserSettings(defaults).setHasAgreedWithEULA(true);
        defaults->set("pinnedResults.repository", QStringList{"x/y=="});

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("hasAgreedWithEULA=true"));
        QVERIFY(text.contains("pinnedResults.repository"));

        defaults->removeObject("hasAgreedWithEULA");
        QVERIFY(!defaults->object("hasAgreedWithEULA").isValid());
        QCOMPARE(defaults->allKeys(), QStringList{"pinnedResults.repository"});
        defaults->removeObject(""); // not "every key"
        QCOMPARE(defaults->allKeys(), QStringList{"pinnedResults.repository"});
    }

    // The reset of "-reset-data": every key of the file goes, the shortcut's
    // and the pins' among them, and the file stays usable.
    void removeAllValuesEmptiesTheSettingsFile() {
        QTemporaryDir directory;
        const QString path = directory.filePath("reset.conf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nhasAgreedWithEULA=true\npinnedResults.repository=a, b\n"
                   "KeyboardShortcuts_showSearchPanel=\"{\\\"carbonKeyCode\\\":49,"
                   "\\\"carbonModifiers\\\":768}\"\n");
        file.close();

        auto defaults = std::make_shared<platform::SettingsUserDefaults>(path);
        QCOMPARE(defaults->allKeys().size(), 3);
        defaults->removeAllValues();
        QCOMPARE(defaults->allKeys(), QStringList());
        QVERIFY(!UserSettings(defaults).hasAgreedWithEULA());
        QCOMPARE(platform::SettingsUserDefaults(path).allKeys(), QStringList());

        defaults->set("hasAgreedWithEULA", true);
        QCOMPARE(platform::SettingsUserDefaults(path).allKeys(), QStringList{"hasAgreedWithEULA"});
    }
};

QTEST_GUILESS_MAIN(UserSettingsTest)
#include "UserSettingsTest.moc"
