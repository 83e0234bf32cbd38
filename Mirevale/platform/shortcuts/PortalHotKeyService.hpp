#pragma once

#include "core/logging/Logger.hpp"
#include "core/shortcuts/HotKeyService.hpp"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <map>
#include <optional>

namespace mirevale::platform {

class PortalRequest;

// Hot keys through the desktop portal's GlobalShortcuts interface, the way a
// Wayland session offers them: each hot key is a portal session of its own
// with one shortcut bound in it, the stored combination as the preferred
// trigger. The desktop may show a dialog, choose other keys (its own words
// for them become the hot key's trigger) or refuse; it answers later, through
// the listener. The shortcut fires when the desktop reports its keys
// released (Deactivated after Activated). A session can bind only once, so
// a new combination is a new session, and giving a hot key back closes its
// session; the portal also closes them all when this process's bus
// connection ends. A portal without the interface means this desktop has
// no global shortcuts.
class PortalHotKeyService final : public QObject, public HotKeyService {
    Q_OBJECT

public:
    static inline const QString interface =
        QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    // Asks the portal on `bus` at once whether it has the interface.
    explicit PortalHotKeyService(Logger logger,
                                 QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalHotKeyService() override;

    void setListener(Listener listener) override { listener_ = std::move(listener); }
    HotKeyState registerHotKey(const Request& request, std::function<void()> onKeyUp) override;
    void unregisterHotKey(Id id) override;

private slots:
    void activated(const QDBusMessage& message);
    void deactivated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);
    void sessionClosed(const QDBusMessage& message);

private:
    struct Binding {
        Request request;
        std::function<void()> onKeyUp;
        // Tells this binding's answers from those of an earlier one of the id.
        quint64 generation;
        QString session;
        bool pressed = false;
    };

    void createSession(Id id);
    void bindShortcut(Id id, quint64 generation, const QString& session);
    void bound(Id id, quint64 generation, uint response, const QVariantMap& results);
    // The portal's answers come for the binding that asked only while it lasts.
    Binding* current(Id id, quint64 generation);
    Binding* bySession(const QDBusMessage& message, QString* shortcutId = nullptr);
    void report(Id id, const HotKeyState& state);
    void fail(Id id, HotKeyState::Kind kind, const QString& detail);
    void callFailed(Id id, quint64 generation, const QString& what, const QDBusError& error);
    void becomeUnavailable(const QString& detail);
    void closeSession(const QString& session);
    PortalRequest* request(const QString& token, const QDBusMessage& call);

    QDBusConnection bus_;
    Logger logger_;
    Listener listener_;
    std::map<Id, Binding> bindings_;
    quint64 nextGeneration_ = 1;
    // Why this desktop has no global shortcuts, once that is known.
    std::optional<QString> unavailable_;
};

} // namespace mirevale::platform
