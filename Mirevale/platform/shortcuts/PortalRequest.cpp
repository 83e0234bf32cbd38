#include "platform/shortcuts/PortalRequest.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>
#include <atomic>

namespace mirevale::platform {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The request's path as the portal makes it: the caller's unique name
// without its colon, dots as underscores, then the token.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(u'.', u'_');
    return PortalRequest::objectPath + QStringLiteral("/request/") + sender + u'/' + token;
}

} // namespace

QString PortalRequest::newToken() {
    static std::atomic<quint32> counter{0};
    return QStringLiteral("mirevale_%1_%2")
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

PortalRequest::PortalRequest(QDBusConnection bus, const QString& token, const QDBusMessage& call,
                             QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus)) {
    listen(requestPath(bus_, token));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (done_)
                    return;
                if (reply.isError()) {
                    done_ = true;
                    stopListening();
                    emit failed(reply.error());
                    return;
                }
                // A portal older than the handle_token would answer on a path of its own.
                if (reply.value().path() != path_)
                    listen(reply.value().path());
            });
}

PortalRequest::~PortalRequest() {
    stopListening();
}

void PortalRequest::listen(const QString& path) {
    stopListening();
    path_ = path;
    bus_.connect(service, path_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(response(QDBusMessage)));
}

void PortalRequest::stopListening() {
    if (path_.isEmpty())
        return;
    bus_.disconnect(service, path_, requestInterface, QStringLiteral("Response"), this,
                    SLOT(response(QDBusMessage)));
    path_.clear();
}

void PortalRequest::response(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    if (done_ || arguments.size() < 2)
        return;
    done_ = true;
    stopListening();
    emit answered(arguments.at(0).toUInt(),
                  qdbus_cast<QVariantMap>(arguments.at(1).value<QDBusArgument>()));
}

} // namespace mirevale::platform
