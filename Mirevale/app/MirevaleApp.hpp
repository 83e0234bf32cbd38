#pragma once

#include "app/AppDelegate.hpp"
#include "app/AppParts.hpp"
#include "core/accounts/AccountStore.hpp"

#include <QApplication>
#include <QObject>
#include <memory>

namespace mirevale::app {

// The application itself: it creates the delegate, resolves the account
// store, runs the delegate's launch step once in the event loop's first turn
// and its termination step when the application quits. There is no main
// window; closing a window never ends the application, only quitting does.
class MirevaleApp final : public QObject {
    Q_OBJECT

public:
    static inline const QString name = QStringLiteral("Mirevale");

    // Names the application (name, version, desktop file, icon) and keeps it
    // running when its last window closes.
    static void configure(QApplication& application, const QString& version);
    // Ends the application as its menu's "Quit" does.
    static void terminate();

    MirevaleApp(AppParts& parts, QStringList arguments, QObject* parent = nullptr);
    ~MirevaleApp() override;

    AppDelegate& appDelegate() const { return *appDelegate_; }
    const std::shared_ptr<AccountStore>& accountStore() const { return accountStore_; }

private:
    std::unique_ptr<AppDelegate> appDelegate_;
    std::shared_ptr<AccountStore> accountStore_;
};

} // namespace mirevale::app
