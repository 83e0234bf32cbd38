#include "ui/ViewServices.hpp"

#include <QQmlEngine>

namespace mirevale::ui {
namespace {

constexpr char engineProperty[] = "mirevaleViewServices";

} // namespace

ViewServices::ViewServices(NotificationBridge& notifications, std::function<void()> openSettings,
                           QObject* parent)
    : QObject(parent)
    , notifications_(notifications)
    , openSettings_(std::move(openSettings)) {}

void ViewServices::openSettings() const {
    if (openSettings_)
        openSettings_();
}

void ViewServices::setPreferences(PreferencesServices* preferences) {
    preferences_ = preferences;
    if (preferences_)
        QJSEngine::setObjectOwnership(preferences_, QJSEngine::CppOwnership);
}

void ViewServices::attach(QQmlEngine& engine) {
    // The composition root owns this object, not the engine.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&notifications_, QJSEngine::CppOwnership);
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ViewServices* ViewServices::create(QQmlEngine* engine, QJSEngine*) {
    auto* services =
        qobject_cast<ViewServices*>(engine->property(engineProperty).value<QObject*>());
    if (!services)
        qCritical("the view engine has no services attached");
    return services;
}

} // namespace mirevale::ui
