#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/desktop/LaunchAtLogin.hpp"
#include "core/logging/Logger.hpp"
#include "core/shortcuts/GlobalShortcuts.hpp"
#include "viewmodels/preferences/AccountListModel.hpp"
#include "viewmodels/preferences/AddAccountModel.hpp"
#include "viewmodels/preferences/GeneralSettingsModel.hpp"
#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace mirevale::ui {

// What the preferences views need, through `ViewServices.preferences`: each
// view makes its own view models here, owned by the view item that asks, so a
// model lives exactly as long as its view (an add-account model as long as
// its sheet).
class PreferencesServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through ViewServices.preferences.")

public:
    struct Services {
        // The provider, the account store, the queues and the "accounts" logger,
        // resolved when a view first asks, so that start-up makes none of them early.
        std::function<AddAccountModel::Services()> addAccount;
        // The account store alone, for the accounts list.
        std::function<std::shared_ptr<AccountStore>()> accountStore;
        std::shared_ptr<LaunchAtLogin> launchAtLogin;
        // The "general" logger.
        Logger generalLogger;
        // Kept by the composition root for the application's lifetime.
        GlobalShortcuts* globalShortcuts = nullptr;
    };

    explicit PreferencesServices(Services services, QObject* parent = nullptr);

    // A new model for the sign-in sheet of the provider ("github", "gitlab" or
    // "bitbucket"), owned by `owner`; nothing for another provider.
    Q_INVOKABLE mirevale::AddAccountModel* makeAddAccountModel(const QString& provider,
                                                               QObject* owner);
    // The accounts of the store, for the Accounts tab.
    Q_INVOKABLE mirevale::AccountListModel* makeAccountListModel(QObject* owner);
    // The launch-at-login switch of the General tab.
    Q_INVOKABLE mirevale::GeneralSettingsModel* makeGeneralSettingsModel(QObject* owner);
    // A recorder of the shortcut that shows the search panel.
    Q_INVOKABLE mirevale::ShortcutRecorderModel* makeShortcutRecorderModel(QObject* owner);

private:
    // The owner keeps the model; without one, QML's collector does.
    template <class Model> static Model* adopt(Model* model, QObject* owner);

    Services services_;
};

} // namespace mirevale::ui
