#include "platform/desktop/XdgAutostart.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace mirevale::platform;

namespace {

// What a Desktop Entry reader makes of an Exec value
// holding one quoted argument: the string escapes first, then the quoting.
QString argumentOf(const QString& execValue) {
    QString unescaped;
    for (qsizetype i = 0; i < execValue.size(); ++i) {
        if (execValue[i] == u'\\' && i + 1 < execValue.size()) {
            const QChar next = execValue[++i];
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            unescaped += execValue[i];
        }
    }
    if (!unescaped.startsWith(u'"') || !unescaped.endsWith(u'"'))
        return {};
    QString argument;
    for (qsizetype i = 1; i + 1 < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (c == u'\\')
            argument += unescaped[++i];
        else if (c == u'%' && unescaped[i + 1] == u'%')
            argument += unescaped[i++];
        else if (c == u'"' || c == u'`' || c == u'$' || c == u'%')
            return {}; // must have been escaped
        else
            argument += c;
    }
    return argument;
}

QString readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Runs the work as an unprivileged user when the test runs as root, whom
// folder permissions do not stop. Nothing when that user cannot be taken on.
template <class Work> std::optional<std::invoke_result_t<Work>> unprivileged(Work work) {
    if (geteuid() != 0)
        return work();
    constexpr uid_t nobody = 65534;
    if (setegid(nobody) != 0 || seteuid(nobody) != 0)
        return std::nullopt;
    auto result = work();
    if (seteuid(0) != 0 || setegid(0) != 0)
        qFatal("cannot return to root");
    return result;
}

} // namespace

class XdgAutostartTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> temporary;
    QString configHome;

    QString autostartFolder() const { return configHome + QStringLiteral("/autostart"); }
    QString entry() const {
        return autostartFolder() + QStringLiteral("/app.mirevale.Mirevale.desktop");
    }

private slots:
    void init() {
        temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(temporary->isValid());
        configHome = temporary->filePath(QStringLiteral("config"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
    }

    void cleanup() {
        // Let the temporary folder be removed whatever a test made read-only.
        QFile::setPermissions(autostartFolder(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        temporary.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }

    void writtenReadAndRemoved() {
        XdgAutostart autostart;
        QCOMPARE(XdgAutostart::entryPath(), entry());
        QVERIFY(!autostart.isEnabled());

        QCOMPARE(autostart.setEnabled(true), std::nullopt);
        QVERIFY(autostart.isEnabled());
        // The executable alone: never the arguments this process was started with.
        QCOMPARE(readEntry(entry()),
                 QStringLiteral("[Desktop Entry]\nType=Application\nName=Mirevale\nExec=\"") +
                     QCoreApplication::applicationFilePath() + QStringLiteral("\"\n"));
        // Written whole through a temporary file, which is gone.
        QCOMPARE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"app.mirevale.Mirevale.desktop"});

        QCOMPARE(autostart.setEnabled(false), std::nullopt);
        QVERIFY(!autostart.isEnabled());
        QVERIFY(!QFile::exists(entry()));
        QCOMPARE(autostart.setEnabled(false), std::nullopt);
    }

    // The desktop's file is the state, read each time.
    void thePresenceOfTheEntryIsTheState() {
        XdgAutostart autostart(QStringLiteral("/usr/bin/mirevale"));
        QVERIFY(QDir().mkpath(autostartFolder()));
        QFile made(entry());
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        QVERIFY(autostart.isEnabled());
        QVERIFY(QFile::remove(entry()));
        QVERIFY(!autostart.isEnabled());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(temporary->filePath("elsewhere")));
        QVERIFY(XdgAutostart::entryPath().startsWith(temporary->filePath("elsewhere/autostart/")));
    }

    void enablingReplacesAnOldEntry() {
        QVERIFY(QDir().mkpath(autostartFolder()));
        QFile old(entry());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("[Desktop Entry]\nExec=/old/place/mirevale -reset-data\n");
        old.close();
        XdgAutostart autostart(QStringLiteral("/usr/bin/mirevale"));
        QCOMPARE(autostart.setEnabled(true), std::nullopt);
        QVERIFY(readEntry(entry()).endsWith("\nExec=\"/usr/bin/mirevale\"\n"));
    }

    void withoutAConfigHomeTheEntryIsUnderHome_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::newRow("unset") << QByteArray();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("relative") << QByteArray("relative/config");
    }

    void withoutAConfigHomeTheEntryIsUnderHome() {
        QFETCH(QByteArray, configHome);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(temporary->path()));
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        const QString path = XdgAutostart::entryPath();
        qputenv("HOME", home);
        QCOMPARE(path, temporary->path() + "/.config/autostart/app.mirevale.Mirevale.desktop");
    }

    void theExecutableIsQuoted_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec"); // as written in the file
        // Each comment is the value as the file holds it (moc misreads raw strings).
        QTest::newRow("plain") << "/usr/bin/mirevale"
                               << "\"/usr/bin/mirevale\"";
        QTest::newRow("spaces") << "/opt/My Apps/mirevale"
                                << "\"/opt/My Apps/mirevale\"";
        // "/opt/a\\"b/mirevale"
        QTest::newRow("double quote") << "/opt/a\"b/mirevale"
                                      << "\"/opt/a\\\\\"b/mirevale\"";
        QTest::newRow("single quote") << "/opt/it's/mirevale"
                                      << "\"/opt/it's/mirevale\"";
        // "/opt/\\$HOME/mirevale"
        QTest::newRow("dollar") << "/opt/$HOME/mirevale"
                                << "\"/opt/\\\\$HOME/mirevale\"";
        // "/opt/a\\`b/mirevale"
        QTest::newRow("backtick") << "/opt/a`b/mirevale"
                                  << "\"/opt/a\\\\`b/mirevale\"";
        // "/opt/a\\\\b/mirevale"
        QTest::newRow("backslash") << "/opt/a\\b/mirevale"
                                   << "\"/opt/a\\\\\\\\b/mirevale\"";
        QTest::newRow("percent") << "/opt/100%/mirevale"
                                 << "\"/opt/100%%/mirevale\"";
        QTest::newRow("shell characters") << "/opt/a;b&c|d>e<f~g*h?i#j(k)/m"
                                          << "\"/opt/a;b&c|d>e<f~g*h?i#j(k)/m\"";
        // "/opt/a\nb\tc/m"
        QTest::newRow("line feed and tab") << "/opt/a\nb\tc/m"
                                           << "\"/opt/a\\nb\\tc/m\"";
        QTest::newRow("non-ASCII")
            << QStringLiteral("/opt/\u00e4pfel/m") << QStringLiteral("\"/opt/\u00e4pfel/m\"");
    }

    void theExecutableIsQuoted() {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execValue(path), exec);
        QCOMPARE(argumentOf(exec), path);

        XdgAutostart autostart(temporary->path() + path);
        QCOMPARE(autostart.setEnabled(true), std::nullopt);
        const QStringList lines = readEntry(entry()).split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("Exec=") +
                               XdgAutostart::execValue(temporary->path() + path)));
    }

    void aFailedWriteIsReported_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a file where the folder goes") << "file";
        QTest::newRow("a folder where the entry goes") << "folder";
    }

    void aFailedWriteIsReported() {
        QFETCH(QString, obstacle);
        QVERIFY(QDir().mkpath(configHome));
        if (obstacle == "read-only") {
            QVERIFY(QDir().mkpath(autostartFolder()));
            const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther;
            QVERIFY(QFile::setPermissions(temporary->path(), open));
            QVERIFY(QFile::setPermissions(configHome, open));
            QVERIFY(QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                                 QFile::ReadOther |
                                                                 QFile::ExeOther));
        } else if (obstacle == "file") {
            QFile file(autostartFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(entry()));
        }

        XdgAutostart autostart(QStringLiteral("/usr/bin/mirevale"));
        const auto enable = [&] { return autostart.setEnabled(true); };
        const auto error = obstacle == "read-only" ? unprivileged(enable) : std::optional(enable());
        if (!error)
            QSKIP("cannot drop root's privileges here");
        QVERIFY(error->has_value());
        QVERIFY2((*error)->contains(configHome), qPrintable(**error));
        QVERIFY(!autostart.isEnabled());
    }

    void aFailedRemovalIsReported() {
        XdgAutostart autostart(QStringLiteral("/usr/bin/mirevale"));
        QCOMPARE(autostart.setEnabled(true), std::nullopt);
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(temporary->path(), open));
        QVERIFY(QFile::setPermissions(configHome, open));
        QVERIFY(QFile::setPermissions(autostartFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                             QFile::ReadOther | QFile::ExeOther));
        const auto error = unprivileged([&] { return autostart.setEnabled(false); });
        if (!error)
            QSKIP("cannot drop root's privileges here");
        QVERIFY(error->has_value());
        QVERIFY(autostart.isEnabled());
    }
};

QTEST_GUILESS_MAIN(XdgAutostartTest)
#include "XdgAutostartTest.moc"
