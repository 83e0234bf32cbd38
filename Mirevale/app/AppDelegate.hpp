#pragma once

#include "app/AppParts.hpp"
#include "core/accounts/AccountStore.hpp"
#include "core/accounts/KeychainStorage.hpp"
#include "core/logging/Logger.hpp"
#include "core/services/Onboarding.hpp"
#include "core/settings/UserDefaults.hpp"
#include "ui/panel/SearchPanelController.hpp"
#include "ui/tray/StatusBarController.hpp"

#include <QObject>
#include <QStringList>
#include <memory>

namespace mirevale::app {

// The application's delegate: builds the long-lived controllers in a fixed
// order, and once launched honours "-reset-data", runs the onboarding, loads
// the accounts and installs the panel's content when onboarding hands back,
// and attaches the global shortcut. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    static inline const QString resetDataArgument = QStringLiteral("-reset-data");
    // Whether one of the arguments is exactly "-reset-data".
    static bool shouldResetData(const QStringList& arguments);

    // Resolves the user defaults, the account storage and the account store,
    // then builds the search panel's controller, the onboarding controller and
    // the status-bar controller, in this order.
    AppDelegate(AppParts& parts, QStringList arguments, QObject* parent = nullptr);
    ~AppDelegate() override;

    const std::shared_ptr<UserDefaults>& userDefaults() const { return userDefaults_; }
    const std::shared_ptr<KeychainStorage>& accountStorage() const { return accountStorage_; }
    const std::shared_ptr<AccountStore>& accountStore() const { return accountStore_; }
    ui::SearchPanelController& searchPanelController() const { return *searchPanelController_; }
    Onboarding& onboardingController() const { return *onboardingController_; }
    ui::StatusBarController& statusBarController() const { return *statusBarController_; }

    // Run once, in the event loop's first turn.
    void applicationDidFinishLaunching();
    // Run when the application quits.
    void applicationWillTerminate();

private:
    void onboardingCompletion();
    void resetData();

    AppParts& parts_;
    QStringList arguments_;
    Logger logger_;
    std::shared_ptr<UserDefaults> userDefaults_;
    std::shared_ptr<KeychainStorage> accountStorage_;
    std::shared_ptr<AccountStore> accountStore_;
    std::shared_ptr<ui::SearchPanelController> searchPanelController_;
    std::unique_ptr<Onboarding> onboardingController_;
    // Keeps the search panel's controller through its handle.
    std::unique_ptr<ui::StatusBarController> statusBarController_;
};

} // namespace mirevale::app
