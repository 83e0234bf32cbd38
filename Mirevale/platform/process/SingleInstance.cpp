#include "platform/process/SingleInstance.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace mirevale::platform {
namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");

// Activation shows a window at once; this only bounds a copy that has hung.
constexpr int activateTimeoutMs = 10'000;

} // namespace

SingleInstance::SingleInstance(QString serviceName, QObject* parent)
    : QObject(parent)
    , serviceName_(std::move(serviceName)) {}

SingleInstance::~SingleInstance() {
    if (!owned_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath());
    bus.unregisterService(serviceName_);
}

QString SingleInstance::objectPath() const {
    // "app.mirevale.Mirevale" -> "/app/mirevale/Mirevale", the path D-Bus activated
    // desktop applications use.
    QString path = u'/' + serviceName_;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

SingleInstance::Claim SingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return Claim::noBus;
    // The object first, so that a start that finds the name can be answered.
    bus.registerObject(objectPath(), this, QDBusConnection::ExportScriptableSlots);
    const auto reply =
        bus.interface()->registerService(serviceName_, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned_ = true;
        return Claim::owned;
    }
    bus.unregisterObject(objectPath());
    if (reply.isValid())
        return Claim::ownedByOther;
    // The bus answered with an error: no copy can be told apart either.
    return Claim::noBus;
}

std::optional<QString> SingleInstance::activateRunningCopy() const {
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName_, objectPath(), applicationInterface, QStringLiteral("Activate"));
    call.setAutoStartService(false);
    call << QVariantMap();
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, activateTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.errorMessage();
}

void SingleInstance::Activate(const QVariantMap&) {
    if (activate_)
        activate_();
}

} // namespace mirevale::platform
