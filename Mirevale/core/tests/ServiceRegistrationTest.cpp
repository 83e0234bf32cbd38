#include "core/ServiceRegistration.hpp"

#include <QTest>
#include <memory>

using mirevale::ServiceRegistration;
using mirevale::ServiceScope;

class ServiceRegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void scope_data() {
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("made");
        QTest::newRow("single instance") << true << 1;
        QTest::newRow("new each time") << false << 3;
    }
    void scope() {
        QFETCH(bool, single);
        QFETCH(int, made);
        int runs = 0;
        ServiceRegistration<std::shared_ptr<int>> registration(
            QStringLiteral("counter"), single ? ServiceScope::single : ServiceScope::newEachTime,
            [&runs] { return std::make_shared<int>(++runs); });
        QCOMPARE(runs, 0); // lazy
        QVERIFY(!registration.hasInstance());

        const auto first = registration.resolve();
        const auto second = registration.resolve();
        const auto third = registration.resolve();
        QCOMPARE(runs, made);
        QCOMPARE(first == second && second == third, single);
        QCOMPARE(registration.hasInstance(), single);
        QCOMPARE(registration.name(), QStringLiteral("counter"));
    }

    // A factory may resolve other registrations; they are made first.
    void dependenciesResolveInOrder() {
        QStringList made;
        ServiceRegistration<QString> defaults(QStringLiteral("defaults"), ServiceScope::single,
                                              [&made] {
                                                  made << QStringLiteral("defaults");
                                                  return QStringLiteral("D");
                                              });
        ServiceRegistration<QString> settings(QStringLiteral("settings"), ServiceScope::single,
                                              [&] {
                                                  const QString value = defaults.resolve();
                                                  made << QStringLiteral("settings");
                                                  return value + QStringLiteral("S");
                                              });
        QCOMPARE(settings.resolve(), QStringLiteral("DS"));
        QCOMPARE(defaults.resolve(), QStringLiteral("D"));
        QCOMPARE(made, QStringList({"defaults", "settings"}));
    }
};

QTEST_GUILESS_MAIN(ServiceRegistrationTest)
#include "ServiceRegistrationTest.moc"
