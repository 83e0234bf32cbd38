#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/logging/Logger.hpp"
#include "core/model/Account.hpp"
#include "core/provider/MirevaleAPI.hpp"
#include "core/support/AnyError.hpp"
#include "core/support/TaskQueue.hpp"
#include "mirevale/Expected.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace mirevale {

// The state behind one add-account sheet: the typed fields, the input and
// address checks, and attempts to have the provider confirm the account and
// then save it. The provider check blocks for as long as the provider takes
// (up to the library's time-out), so it runs on a serial worker and only its
// outcome comes back to the main thread; a model destroyed by then saves
// nothing. Everything else runs on the main thread.
class AddAccountModel : public QObject {
    Q_OBJECT
    // "github", "gitlab" or "bitbucket".
    Q_PROPERTY(QString provider READ providerRawValue CONSTANT)
    // "GitHub", "GitLab" or "Bitbucket".
    Q_PROPERTY(QString providerName READ providerName CONSTANT)
    // The provider's public API base address: the address field's first text
    // and its placeholder.
    Q_PROPERTY(QString defaultUrl READ defaultUrl CONSTANT)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    // The personal access token (GitHub, GitLab) or the API token (Bitbucket).
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    // The name the token signs in with: only Bitbucket asks for it, the
    // Atlassian account's e-mail address. The user name comes from the
    // provider's answer.
    Q_PROPERTY(QString signInName READ signInName WRITE setSignInName NOTIFY signInNameChanged)
    // Whether "Sign in" is enabled.
    Q_PROPERTY(bool inputValid READ isInputValid NOTIFY inputValidChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY stateChanged)
    // The text to show while failed, else empty.
    Q_PROPERTY(QString failureText READ failureText NOTIFY stateChanged)

public:
    enum class State {
        Idle,    // nothing tried yet
        Loading, // a check with the provider is under way
        Success, // the account was confirmed and saved; the sheet closes
        Failed,  // see failureText
    };
    Q_ENUM(State)

    struct Services {
        std::shared_ptr<MirevaleAPI> mirevaleAPI;
        std::shared_ptr<AccountStore> accountStore;
        // The main thread's queue: the steps around the check and its outcome.
        std::shared_ptr<TaskQueue> mainQueue;
        // A serial worker for the provider check, kept for the application's
        // lifetime and shared by every model, so attempts run one after the other.
        std::shared_ptr<TaskQueue> checkQueue;
        // The "accounts" category.
        Logger logger;
    };

    static inline const QString invalidURLText = QStringLiteral("Invalid URL");
    static inline const QString invalidCredentialsText =
        QStringLiteral("Authentication failed: invalid credentials");
    static inline const QString unexpectedResponseText =
        QStringLiteral("Authentication failed: server returned unexpected response");
    static inline const QString cannotConnectText =
        QStringLiteral("Authentication failed: can't connect to server");
    static inline const QString savingFailedText =
        QStringLiteral("Encountered an error while saving the account");
    static inline const QString userInfoInURLText =
        QStringLiteral("Invalid URL: remove the user name and password from the address");
    static inline const QString invalidTokenText =
        QStringLiteral("Invalid token: it contains spaces or control characters");
    static inline const QString invalidSignInNameText =
        QStringLiteral("Invalid email: it contains spaces or control characters");

    AddAccountModel(Services services, Account::Provider provider, QObject* parent = nullptr);

    // The provider's public API base address.
    static QString defaultUrl(Account::Provider provider);
    // The text parsed as an RFC 3986 URI, untrimmed, when it has a scheme (any)
    // and a host; nothing otherwise.
    static std::optional<QUrl> validatedURL(const QString& text);

    Account::Provider provider() const { return provider_; }
    QString providerRawValue() const { return provider_.rawValue(); }
    QString providerName() const { return provider_.displayName(); }
    QString defaultUrl() const { return defaultUrl(provider_); }

    const QString& url() const { return url_; }
    void setUrl(const QString& url);
    const QString& token() const { return token_; }
    void setToken(const QString& token);
    const QString& signInName() const { return signInName_; }
    void setSignInName(const QString& signInName);

    // A token and an address, and for Bitbucket a sign-in name; only emptiness counts.
    bool isInputValid() const;

    State state() const { return state_; }
    bool isLoading() const { return state_ == State::Loading; }
    const QString& failureText() const { return failureText_; }

    // Starts an attempt and returns at once; the outcome arrives as a change of
    // state. An attempt already under way is not looked at: each one runs to
    // its end, and the later outcome decides. The token and the sign-in name
    // are sent without the spaces and line breaks around them, which pasting
    // brings along; an address with a user name or password in it, and a
    // token or sign-in name with a space or control character inside, fail
    // at once, without asking the provider. The fields keep what was typed.
    Q_INVOKABLE void addAccount();

signals:
    void urlChanged();
    void tokenChanged();
    void signInNameChanged();
    void inputValidChanged();
    void stateChanged();

private:
    // Runs on the main thread with the check's outcome, whether or not the model still exists.
    static void deliver(const Logger& logger, QPointer<AddAccountModel> model,
                        const Expected<Account, AnyError>& outcome);
    void receiveAccount(const Account& account);
    void setState(State state, const QString& failureText = {});
    // Emits inputValidChanged when a field edit flipped the check.
    void updateInputValid();

    Services services_;
    const Account::Provider provider_;
    State state_ = State::Idle;
    QString failureText_;
    QString url_;
    QString token_;
    QString signInName_;
    bool inputValid_ = false;
};

} // namespace mirevale
