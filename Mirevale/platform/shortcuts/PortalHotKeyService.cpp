#include "platform/shortcuts/PortalHotKeyService.hpp"

#include "platform/shortcuts/PortalRequest.hpp"
#include "platform/shortcuts/PortalShortcut.hpp"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <optional>

namespace mirevale::platform {

namespace {

const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

QString describe(const QDBusError& error) {
    return error.name() + QStringLiteral(": ") + error.message();
}

// Errors that say the portal, or its GlobalShortcuts interface, is not there.
bool meansAbsent(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownProperty:
    case QDBusError::InvalidArgs:
        return true;
    default:
        return error.name().startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn."));
    }
}

// An object path sent as "s" by the portals of today, as "o" by later ones.
QString pathOf(const QVariant& value) {
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// The desktop's words for the keys of the named shortcut, when the list has it.
std::optional<QString> triggerIn(const QVariant& shortcuts, const QString& name) {
    for (const PortalShortcut& shortcut :
         qdbus_cast<PortalShortcutList>(shortcuts.value<QDBusArgument>())) {
        if (shortcut.id == name)
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    return std::nullopt;
}

} // namespace

PortalHotKeyService::PortalHotKeyService(Logger logger, QDBusConnection bus)
    : bus_(std::move(bus))
    , logger_(std::move(logger)) {
    PortalShortcut::registerTypes();
    const QString& service = PortalRequest::service;
    const QString& path = PortalRequest::objectPath;
    bus_.connect(service, path, interface, QStringLiteral("Activated"), this,
                 SLOT(activated(QDBusMessage)));
    bus_.connect(service, path, interface, QStringLiteral("Deactivated"), this,
                 SLOT(deactivated(QDBusMessage)));
    bus_.connect(service, path, interface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(shortcutsChanged(QDBusMessage)));

    // The portal offers the interface only where a backend of the desktop
    // implements it; the question starts the portal if it is not running.
    QDBusMessage version = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    version << interface << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(version), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            if (reply.isError()) {
                becomeUnavailable(QStringLiteral("the desktop portal has no global shortcuts (%1)")
                                      .arg(describe(reply.error())));
                return;
            }
            logger_.debug("desktop portal: global shortcuts version %{public}d",
                          reply.value().variant().toInt());
        });
}

PortalHotKeyService::~PortalHotKeyService() {
    for (const auto& [id, binding] : bindings_) {
        if (!binding.session.isEmpty())
            closeSession(binding.session);
    }
}

HotKeyState PortalHotKeyService::registerHotKey(const Request& request,
                                                std::function<void()> onKeyUp) {
    if (unavailable_)
        return HotKeyState::failed(HotKeyState::Kind::unavailable, *unavailable_);
    bindings_.insert_or_assign(request.id,
                               Binding{request, std::move(onKeyUp), nextGeneration_++, {}, false});
    createSession(request.id);
    return {};
}

void PortalHotKeyService::unregisterHotKey(Id id) {
    const auto found = bindings_.find(id);
    if (found == bindings_.end())
        return;
    if (!found->second.session.isEmpty())
        closeSession(found->second.session);
    // Answers still on their way find no binding; a session they open is closed.
    bindings_.erase(found);
}

void PortalHotKeyService::createSession(Id id) {
    const quint64 generation = bindings_.at(id).generation;
    const QString token = PortalRequest::newToken();
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::objectPath, interface,
                                       QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    PortalRequest* created = request(token, call);
    connect(created, &PortalRequest::answered, this,
            [this, id, generation](uint response, const QVariantMap& results) {
                const QString session = pathOf(results.value(QStringLiteral("session_handle")));
                Binding* binding = current(id, generation);
                if (!binding) {
                    if (!session.isEmpty())
                        closeSession(session);
                    return;
                }
                if (response != 0 || session.isEmpty()) {
                    fail(id, HotKeyState::Kind::refused,
                         QStringLiteral("the desktop opened no shortcut session (response %1)")
                             .arg(response));
                    return;
                }
                binding->session = session;
                bus_.connect(PortalRequest::service, session, sessionInterface,
                             QStringLiteral("Closed"), this, SLOT(sessionClosed(QDBusMessage)));
                bindShortcut(id, generation, session);
            });
    connect(created, &PortalRequest::failed, this, [this, id, generation](const QDBusError& error) {
        callFailed(id, generation, QStringLiteral("CreateSession"), error);
    });
}

void PortalHotKeyService::bindShortcut(Id id, quint64 generation, const QString& session) {
    const Request& asked = bindings_.at(id).request;
    const PortalShortcutList shortcuts{PortalShortcut{
        asked.name,
        {{QStringLiteral("description"), asked.description},
         {QStringLiteral("preferred_trigger"), PortalShortcut::trigger(asked.shortcut)}}}};
    const QString token = PortalRequest::newToken();
    QDBusMessage call =
        QDBusMessage::createMethodCall(PortalRequest::service, PortalRequest::objectPath, interface,
                                       QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    PortalRequest* binding = request(token, call);
    connect(binding, &PortalRequest::answered, this,
            [this, id, generation](uint response, const QVariantMap& results) {
                bound(id, generation, response, results);
            });
    connect(binding, &PortalRequest::failed, this, [this, id, generation](const QDBusError& error) {
        callFailed(id, generation, QStringLiteral("BindShortcuts"), error);
    });
}

void PortalHotKeyService::bound(Id id, quint64 generation, uint response,
                                const QVariantMap& results) {
    Binding* binding = current(id, generation);
    if (!binding)
        return;
    if (response == 1) {
        fail(id, HotKeyState::Kind::refused, QStringLiteral("the desktop's dialog was cancelled"));
        return;
    }
    if (response != 0) {
        fail(id, HotKeyState::Kind::refused,
             QStringLiteral("the desktop ended the request (response %1)").arg(response));
        return;
    }
    if (const auto trigger =
            triggerIn(results.value(QStringLiteral("shortcuts")), binding->request.name))
        report(id, HotKeyState::active(*trigger));
    else
        fail(id, HotKeyState::Kind::refused,
             QStringLiteral("the desktop bound none of the shortcuts"));
}

PortalHotKeyService::Binding* PortalHotKeyService::current(Id id, quint64 generation) {
    const auto found = bindings_.find(id);
    if (found == bindings_.end() || found->second.generation != generation)
        return nullptr;
    return &found->second;
}

PortalHotKeyService::Binding* PortalHotKeyService::bySession(const QDBusMessage& message,
                                                             QString* shortcutId) {
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return nullptr;
    const QString session = pathOf(arguments.at(0));
    if (shortcutId)
        *shortcutId = arguments.at(1).toString();
    for (auto& [id, binding] : bindings_) {
        if (!binding.session.isEmpty() && binding.session == session)
            return &binding;
    }
    return nullptr;
}

void PortalHotKeyService::activated(const QDBusMessage& message) {
    QString shortcutId;
    Binding* binding = bySession(message, &shortcutId);
    if (binding && shortcutId == binding->request.name)
        binding->pressed = true;
}

void PortalHotKeyService::deactivated(const QDBusMessage& message) {
    QString shortcutId;
    Binding* binding = bySession(message, &shortcutId);
    if (!binding || shortcutId != binding->request.name || !binding->pressed)
        return;
    binding->pressed = false;
    // From the event loop, as a key grab's release is: the action may give
    // the hot key back.
    QMetaObject::invokeMethod(
        this,
        [this, id = binding->request.id, generation = binding->generation] {
            if (Binding* still = current(id, generation)) {
                const auto onKeyUp = still->onKeyUp;
                onKeyUp();
            }
        },
        Qt::QueuedConnection);
}

void PortalHotKeyService::shortcutsChanged(const QDBusMessage& message) {
    Binding* binding = bySession(message);
    if (!binding)
        return;
    // The list may hold only the shortcuts that changed.
    if (const auto trigger = triggerIn(message.arguments().at(1), binding->request.name))
        report(binding->request.id, HotKeyState::active(*trigger));
}

void PortalHotKeyService::sessionClosed(const QDBusMessage& message) {
    for (auto& [id, binding] : bindings_) {
        if (binding.session == message.path()) {
            binding.session.clear();
            fail(id, HotKeyState::Kind::refused,
                 QStringLiteral("the desktop closed the shortcut session"));
            return;
        }
    }
}

void PortalHotKeyService::report(Id id, const HotKeyState& state) {
    // The listener may give the hot key back at once.
    if (listener_.stateChanged)
        listener_.stateChanged(id, state);
}

void PortalHotKeyService::fail(Id id, HotKeyState::Kind kind, const QString& detail) {
    report(id, HotKeyState::failed(kind, detail));
}

void PortalHotKeyService::callFailed(Id id, quint64 generation, const QString& what,
                                     const QDBusError& error) {
    if (!current(id, generation))
        return;
    if (meansAbsent(error)) {
        becomeUnavailable(
            QStringLiteral("the desktop portal has no global shortcuts (%1)").arg(describe(error)));
        return;
    }
    fail(id, HotKeyState::Kind::refused,
         QStringLiteral("the desktop portal's %1 failed (%2)").arg(what, describe(error)));
}

void PortalHotKeyService::becomeUnavailable(const QString& detail) {
    if (unavailable_)
        return;
    unavailable_ = detail;
    if (listener_.unavailable)
        listener_.unavailable(detail);
}

void PortalHotKeyService::closeSession(const QString& session) {
    bus_.disconnect(PortalRequest::service, session, sessionInterface, QStringLiteral("Closed"),
                    this, SLOT(sessionClosed(QDBusMessage)));
    bus_.asyncCall(QDBusMessage::createMethodCall(PortalRequest::service, session, sessionInterface,
                                                  QStringLiteral("Close")));
}

PortalRequest* PortalHotKeyService::request(const QString& token, const QDBusMessage& call) {
    auto* sent = new PortalRequest(bus_, token, call, this);
    connect(sent, &PortalRequest::answered, sent, &QObject::deleteLater);
    connect(sent, &PortalRequest::failed, sent, &QObject::deleteLater);
    return sent;
}

} // namespace mirevale::platform
