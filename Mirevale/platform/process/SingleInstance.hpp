#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace mirevale::platform {

// One running copy per user session: the first start owns the application id
// as a well-known name on the session bus and answers the desktop's
// org.freedesktop.Application.Activate there; a later start finds the name
// taken and hands over to that copy. The bus gives the name to one owner at a
// time and takes it back when that process ends, however it ends.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Claim {
        owned,        // this is the running copy
        ownedByOther, // another copy runs: hand over to it
        noBus,        // no session bus to ask: this copy runs on its own
    };

    // The name is the application id; the object path is made from it.
    explicit SingleInstance(QString serviceName, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Claim claim();
    // What the running copy does when another start hands over to it.
    void onActivate(std::function<void()> activate) { activate_ = std::move(activate); }
    // Asks the copy that owns the name to activate; the error text when it
    // could not be asked.
    std::optional<QString> activateRunningCopy() const;

public slots:
    // The desktop's activation (org.freedesktop.Application), from the bus.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

private:
    QString objectPath() const;

    QString serviceName_;
    std::function<void()> activate_;
    bool owned_ = false;
};

} // namespace mirevale::platform
