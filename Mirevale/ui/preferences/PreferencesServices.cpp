#include "ui/preferences/PreferencesServices.hpp"

#include "core/shortcuts/ShortcutName.hpp"

#include <QQmlEngine>

namespace mirevale::ui {

PreferencesServices::PreferencesServices(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services)) {}

template <class Model> Model* PreferencesServices::adopt(Model* model, QObject* owner) {
    if (owner) {
        model->setParent(owner);
        QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    } else {
        QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    }
    return model;
}

AddAccountModel* PreferencesServices::makeAddAccountModel(const QString& provider, QObject* owner) {
    const auto known = Account::Provider::fromRawValue(provider);
    if (!known) {
        qCritical("no sign-in form for the provider %s", qPrintable(provider));
        return nullptr;
    }
    return adopt(new AddAccountModel(services_.addAccount(), *known), owner);
}

AccountListModel* PreferencesServices::makeAccountListModel(QObject* owner) {
    return adopt(new AccountListModel(services_.accountStore()), owner);
}

GeneralSettingsModel* PreferencesServices::makeGeneralSettingsModel(QObject* owner) {
    return adopt(new GeneralSettingsModel(services_.launchAtLogin, services_.generalLogger), owner);
}

ShortcutRecorderModel* PreferencesServices::makeShortcutRecorderModel(QObject* owner) {
    return adopt(
        new ShortcutRecorderModel(services_.globalShortcuts, ShortcutName::showSearchPanel), owner);
}

} // namespace mirevale::ui
