#include "core/services/ServiceRegistration.hpp"

#include <QTest>
#include <memory>
#include <stdexcept>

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

        const auto first = registration.resolve();
        const auto second = registration.resolve();
        const auto third = registration.resolve();
        QCOMPARE(runs, made);
        QCOMPARE(first == second && second == third, single);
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

    // A factory that throws leaves no instance and no mark behind: the
    // exception reaches the caller, and the next resolution tries again.
    void throwingFactoryCanBeResolvedAgain_data() {
        QTest::addColumn<bool>("single");
        QTest::newRow("single instance") << true;
        QTest::newRow("new each time") << false;
    }
    void throwingFactoryCanBeResolvedAgain() {
        QFETCH(bool, single);
        int runs = 0;
        ServiceRegistration<std::shared_ptr<int>> registration(
            QStringLiteral("flaky"), single ? ServiceScope::single : ServiceScope::newEachTime,
            [&runs] {
                if (++runs == 1)
                    throw std::runtime_error("first run fails");
                return std::make_shared<int>(runs);
            });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, registration.resolve());

        const auto service = registration.resolve();
        QCOMPARE(runs, 2);
        QVERIFY(service);
        QCOMPARE(*service, 2);
        // A single instance is kept now; a new-each-time one is made again.
        QCOMPARE(registration.resolve() == service, single);
        QCOMPARE(runs, single ? 2 : 3);
    }

    // The same through a dependency: the outer registration's factory sees
    // the inner one throw, and both resolve once the inner one succeeds.
    void throwingDependencyLeavesBothResolvable() {
        bool fail = true;
        ServiceRegistration<QString> inner(QStringLiteral("inner"), ServiceScope::single, [&fail] {
            if (fail)
                throw std::runtime_error("not yet");
            return QStringLiteral("I");
        });
        ServiceRegistration<QString> outer(QStringLiteral("outer"), ServiceScope::single, [&inner] {
            return inner.resolve() + QStringLiteral("O");
        });
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, outer.resolve());
        fail = false;
        QCOMPARE(outer.resolve(), QStringLiteral("IO"));
        QCOMPARE(inner.resolve(), QStringLiteral("I"));
    }
};

QTEST_GUILESS_MAIN(ServiceRegistrationTest)
#include "ServiceRegistrationTest.moc"
