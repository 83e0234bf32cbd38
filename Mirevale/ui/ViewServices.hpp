#pragma once

#include "ui/PreferencesServices.hpp"
#include "viewmodels/NotificationBridge.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

namespace mirevale::ui {

// The application's services as the views see them, through the singleton
// `ViewServices` of the Mirevale module. The composition root owns the one
// instance and attaches it to the view engine before any view is made; each
// engine answers with the instance attached to it, so nothing is global.
class ViewServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The notification centre: its posts arrive as signals, and views post through it.
    Q_PROPERTY(mirevale::NotificationBridge* notifications READ notifications CONSTANT)
    // The preferences views' models and help links; set before any view is made.
    Q_PROPERTY(mirevale::ui::PreferencesServices* preferences READ preferences CONSTANT)

public:
    // `openSettings` opens the preferences window, or brings it forward.
    explicit ViewServices(NotificationBridge& notifications,
                          std::function<void()> openSettings = {}, QObject* parent = nullptr);

    NotificationBridge* notifications() const { return &notifications_; }
    // Opens the preferences window (made on first use) and activates it; a
    // "Settings.switchTab" posted right after reaches its view.
    Q_INVOKABLE void openSettings() const;
    PreferencesServices* preferences() const { return preferences_; }
    // Kept by the caller for as long as views may use it.
    void setPreferences(PreferencesServices* preferences);

    // Makes these the services of the views that the engine builds.
    void attach(QQmlEngine& engine);
    // The instance attached to the engine; QML calls it on first use.
    static ViewServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);

private:
    NotificationBridge& notifications_;
    std::function<void()> openSettings_;
    PreferencesServices* preferences_ = nullptr;
};

} // namespace mirevale::ui
