#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace mirevale::platform {

// One call of the desktop portal that answers through a Request object: the
// call returns the request's path at once and the answer comes later as its
// Response signal. The path follows from the sender's bus name and the
// call's handle_token, so the signal is subscribed to before the call goes
// out and cannot be missed. Emits exactly one of answered() or failed();
// deleting the object forgets the call.
class PortalRequest final : public QObject {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");

    // A fresh handle_token: unique in this process and hard to guess.
    static QString newToken();

    // Sends `call`, whose options carry `token` as their handle_token.
    PortalRequest(QDBusConnection bus, const QString& token, const QDBusMessage& call,
                  QObject* parent = nullptr);
    ~PortalRequest() override;

signals:
    // The Response: 0 success, 1 cancelled by the user, 2 ended otherwise.
    void answered(uint response, const QVariantMap& results);
    // The call itself failed.
    void failed(const QDBusError& error);

private slots:
    void response(const QDBusMessage& message);

private:
    void listen(const QString& path);
    void stopListening();

    QDBusConnection bus_;
    QString path_;
    bool done_ = false;
};

} // namespace mirevale::platform
