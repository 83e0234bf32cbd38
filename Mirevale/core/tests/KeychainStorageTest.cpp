#include "core/accounts/KeychainStorage.hpp"

#include "core/accounts/KeychainError.hpp"
#include "testing/InMemoryKeychain.hpp"

#include <QtTest>

using namespace mirevale;
using testing::InMemoryKeychain;

Q_DECLARE_METATYPE(KeychainError::Kind)

class KeychainStorageTest : public QObject {
    Q_OBJECT

private slots:
    void statusMapping_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<KeychainError::Kind>("kind");
        QTest::addColumn<QString>("description");
        QTest::newRow("success") << 0 << false << KeychainError::Kind::otherError << QString();
        QTest::newRow("no such item")
            << int(KeychainError::itemNotFoundStatus) << true << KeychainError::Kind::itemNotFound
            << "keychain add: no such item";
        QTest::newRow("user cancelled")
            << int(KeychainError::userCancelledStatus) << true << KeychainError::Kind::userCancelled
            << "keychain add: the user cancelled";
        QTest::newRow("other") << 5 << true << KeychainError::Kind::otherError
                               << "keychain add failed (status 5): the message";
    }
    void statusMapping() {
        QFETCH(int, status);
        QFETCH(bool, fails);
        QFETCH(KeychainError::Kind, kind);
        QFETCH(QString, description);
        const auto error =
            KeychainError::fromStatus(QStringLiteral("add"), status, QStringLiteral("the message"));
        QCOMPARE(bool(error), fails);
        if (!error)
            return;
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->operation(), QStringLiteral("add"));
        QCOMPARE(error->description(), description);
    }

    void otherErrorWithoutMessageSaysSo() {
        QCOMPARE(KeychainError::otherError(QStringLiteral("get"), 7, {}).description(),
                 QStringLiteral("keychain get failed (status 7): no message for this status"));
    }

    void loadWithoutItemIsNothing() {
        auto keychain = std::make_shared<InMemoryKeychain>();
        KeychainStorage storage(keychain, KeychainStorage::accountsStorageKey);
        const auto loaded = storage.load();
        QVERIFY(loaded);
        QVERIFY(!loaded->has_value());
    }

    void loadOfGarbageIsADecodingError() {
        auto keychain = std::make_shared<InMemoryKeychain>();
        keychain->setItem(KeychainStorage::accountsStorageKey, "{\"not\":\"a list\"}");
        KeychainStorage storage(keychain, KeychainStorage::accountsStorageKey);
        const auto loaded = storage.load();
        QVERIFY(!loaded);
        QVERIFY(loaded.error().is<DecodingError>());
    }

    void saveWritesOnceWithoutDeleting() {
        auto keychain = std::make_shared<InMemoryKeychain>();
        keychain->setItem(KeychainStorage::accountsStorageKey, "[]");
        KeychainStorage storage(keychain, KeychainStorage::accountsStorageKey);
        QVERIFY(!storage.save({}));
        QCOMPARE(keychain->calls(), QStringList{"add provider-accounts"});
    }

    void removeWithoutItemSucceeds() {
        auto keychain = std::make_shared<InMemoryKeychain>();
        KeychainStorage storage(keychain, KeychainStorage::accountsStorageKey);
        QVERIFY(!storage.remove());
        const auto error = keychain->remove(KeychainStorage::accountsStorageKey);
        QVERIFY(error);
        QCOMPARE(*error, KeychainError::itemNotFound(QStringLiteral("delete")));
    }

    void removeFailureIsReported() {
        auto keychain = std::make_shared<InMemoryKeychain>();
        keychain->setItem(KeychainStorage::accountsStorageKey, "[]");
        keychain->scriptStatus(InMemoryKeychain::Operation::remove,
                               KeychainError::userCancelledStatus);
        KeychainStorage storage(keychain, KeychainStorage::accountsStorageKey);
        QCOMPARE(storage.remove(), KeychainError::userCancelled(QStringLiteral("delete")));
        QVERIFY(keychain->item(KeychainStorage::accountsStorageKey));
    }
};

QTEST_GUILESS_MAIN(KeychainStorageTest)
#include "KeychainStorageTest.moc"
