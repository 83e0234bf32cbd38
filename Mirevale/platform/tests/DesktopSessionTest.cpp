#include "platform/desktop/DesktopSession.hpp"

#include "platform/desktop/ApplicationArguments.hpp"

#include <QtTest>

using namespace mirevale;

namespace {

QProcessEnvironment environment(const QStringList& variables) {
    QProcessEnvironment environment;
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return environment;
}

QStringList argumentsOf(platform::ApplicationArguments& arguments) {
    QStringList list;
    for (int i = 0; i < arguments.count(); ++i)
        list.append(QString::fromLocal8Bit(arguments.values()[i]));
    return list;
}

} // namespace

// The session decides how the shortcut works and where the windows go.
class DesktopSessionTest : public QObject {
    Q_OBJECT

private slots:
    void theSessionDecides_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<QString>("windowPlatform");
        QTest::newRow("X11 session")
            << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"} << false << "";
        QTest::newRow("Wayland session with XWayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
            << true << "xcb";
        QTest::newRow("Wayland session without XWayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-0"} << true << "";
        QTest::newRow("the user chose the platform")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"}
            << true << "";
        QTest::newRow("no session type, a Wayland display")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"} << true << "xcb";
        QTest::newRow("tty session, a Wayland display")
            << QStringList{"XDG_SESSION_TYPE=tty", "WAYLAND_DISPLAY=wayland-0"} << true << "";
        QTest::newRow("X11 session says so, a nested Wayland display")
            << QStringList{"XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0"}
            << false << "";
        QTest::newRow("an X server alone") << QStringList{"DISPLAY=:0"} << false << "";
        QTest::newRow("nothing") << QStringList{} << false << "";
    }
    void theSessionDecides() {
        QFETCH(QStringList, variables);
        QFETCH(bool, wayland);
        QFETCH(QString, windowPlatform);
        const platform::DesktopSession session(environment(variables));
        QCOMPARE(session.isWayland(), wayland);
        QCOMPARE(QString::fromLatin1(session.windowPlatform(false).value_or(QByteArray())),
                 windowPlatform);
        QVERIFY(!session.windowPlatform(true)); // a -platform argument wins
    }

    void thePlatformIsAnArgumentOfTheProcessAlone() {
        const platform::DesktopSession xwayland(
            environment({"XDG_SESSION_TYPE=wayland", "DISPLAY=:0"}));
        char program[] = "mirevale", reset[] = "-reset-data";
        char* argv[] = {program, reset, nullptr};
        platform::ApplicationArguments arguments(xwayland, 2, argv);
        QCOMPARE(argumentsOf(arguments),
                 (QStringList{"mirevale", "-reset-data", "-platform", "xcb"}));
        QVERIFY(arguments.values()[arguments.count()] == nullptr);

        char option[] = "-platform", wayland[] = "wayland";
        char* chosen[] = {program, option, wayland, nullptr};
        platform::ApplicationArguments given(xwayland, 3, chosen);
        QCOMPARE(argumentsOf(given), (QStringList{"mirevale", "-platform", "wayland"}));

        const platform::DesktopSession x11(environment({"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}));
        platform::ApplicationArguments unchanged(x11, 2, argv);
        QCOMPARE(argumentsOf(unchanged), (QStringList{"mirevale", "-reset-data"}));
    }
};

QTEST_GUILESS_MAIN(DesktopSessionTest)
#include "DesktopSessionTest.moc"
