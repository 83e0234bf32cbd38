#include "platform/storage/SecretServiceSearch.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QList>

namespace mirevale::platform {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// SearchItems neither prompts nor waits for the user; this only bounds a
// service that has stopped answering.
constexpr int searchTimeoutMs = 10'000;

bool isAbsentService(const QString& errorName) {
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

Expected<SecretServiceSearch::Found, QString>
SecretServiceSearch::search(const QMap<QString, QString>& attributes) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Found::nothing;

    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, servicePath, serviceInterface,
                                                       QStringLiteral("SearchItems"));
    // Starting a keyring daemon only to ask it would start one that is locked.
    call.setAutoStartService(false);
    QDBusArgument dictionary;
    dictionary.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        dictionary.beginMapEntry();
        dictionary << it.key() << it.value();
        dictionary.endMapEntry();
    }
    dictionary.endMap();
    call << QVariant::fromValue(dictionary);

    const QDBusMessage reply = bus.call(call, QDBus::Block, searchTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (isAbsentService(reply.errorName()))
            return Found::nothing;
        return QStringLiteral("the Secret Service did not answer a search: %1")
            .arg(reply.errorMessage());
    }
    const QList<QVariant> arguments = reply.arguments();
    if (reply.type() != QDBusMessage::ReplyMessage || arguments.size() != 2)
        return QStringLiteral("the Secret Service answered a search in an unknown form");
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(arguments.at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(arguments.at(1));
    if (!locked.isEmpty())
        return Found::locked;
    if (!unlocked.isEmpty())
        return Found::unlocked;
    return Found::nothing;
}

} // namespace mirevale::platform
