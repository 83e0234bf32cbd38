#include "core/provider/MirevaleAPIError.hpp"

#include "core/support/DisplayText.hpp"

#include <QStringList>

namespace mirevale {
namespace {

QString describe(const std::optional<Account>& account) {
    return account ? account->description() : QStringLiteral("nil");
}

// A provider's or the library's text, such as an unexpected answer's body.
QString quoted(const QString& text) {
    return u'"' + DisplayText::line(text, DisplayText::textLength) + u'"';
}

// A Bitbucket account without a sign-in name was saved with an app password,
// which Bitbucket Cloud no longer takes: a new token cannot help, only a new
// account signed in the way Bitbucket Cloud asks.
bool savedWithAnAppPassword(const std::optional<Account>& account) {
    return account && account->provider == Account::Provider::bitbucket &&
           account->signInName.isEmpty();
}

} // namespace

bool MirevaleAPIError::MultipleErrors::operator==(const MultipleErrors& other) const {
    return errors == other.errors;
}

MirevaleAPIError::MirevaleAPIError(Case value)
    : value_(std::move(value)) {}

MirevaleAPIError MirevaleAPIError::unauthorized(std::optional<Account> account) {
    return MirevaleAPIError(Unauthorized{std::move(account)});
}

MirevaleAPIError MirevaleAPIError::unexpectedResponse(std::optional<Account> account, QString msg) {
    return MirevaleAPIError(UnexpectedResponse{std::move(account), std::move(msg)});
}

MirevaleAPIError MirevaleAPIError::invalidURL(std::optional<Account> account) {
    return MirevaleAPIError(InvalidURL{std::move(account)});
}

MirevaleAPIError MirevaleAPIError::internalError(QString msg, std::optional<Account> account) {
    return MirevaleAPIError(InternalError{std::move(msg), std::move(account)});
}

MirevaleAPIError MirevaleAPIError::multipleErrors(std::vector<MirevaleAPIError> errors) {
    return MirevaleAPIError(MultipleErrors{std::move(errors)});
}

MirevaleAPIError MirevaleAPIError::libEmptyResponse() {
    return MirevaleAPIError(LibEmptyResponse{});
}

QString MirevaleAPIError::prefixed(const QString& text, const std::optional<Account>& account) {
    if (!account)
        return text;
    // The user name as the accounts tab shows it, so that the text after it
    // survives whatever the name holds.
    return account->provider.displayName() + QStringLiteral(" (") +
           DisplayText::line(account->username, DisplayText::nameLength) + QStringLiteral("): ") +
           text;
}

QString MirevaleAPIError::message() const {
    return std::visit(
        [](const auto& error) -> QString {
            using E = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<E, Unauthorized>) {
                if (savedWithAnAppPassword(error.account))
                    return prefixed(QStringLiteral("Bitbucket Cloud no longer accepts app "
                                                   "passwords: remove this account and add it "
                                                   "again with your Atlassian account email and "
                                                   "an API token"),
                                    error.account);
                return prefixed(QStringLiteral("Unauthorized access, check if your account access "
                                               "token is still valid"),
                                error.account);
            } else if constexpr (std::is_same_v<E, UnexpectedResponse>) {
                return prefixed(QStringLiteral("Received unexpected provider response: ") +
                                    error.msg,
                                error.account);
            } else if constexpr (std::is_same_v<E, InvalidURL>) {
                return prefixed(QStringLiteral("Invalid account provider URL"), error.account);
            } else if constexpr (std::is_same_v<E, InternalError>) {
                return prefixed(QStringLiteral("Unexpected internal error occurred while fetching "
                                               "the results"),
                                error.account);
            } else if constexpr (std::is_same_v<E, MultipleErrors>) {
                QString text;
                for (const MirevaleAPIError& member : error.errors)
                    text += member.message() + QStringLiteral(". ");
                return text;
            } else {
                return QStringLiteral("Unexpected internal error occurred");
            }
        },
        value_);
}

QString MirevaleAPIError::description() const {
    return std::visit(
        [](const auto& error) -> QString {
            using E = std::decay_t<decltype(error)>;
            if constexpr (std::is_same_v<E, Unauthorized>) {
                return QStringLiteral("unauthorized(account: %1)").arg(describe(error.account));
            } else if constexpr (std::is_same_v<E, UnexpectedResponse>) {
                return QStringLiteral("unexpectedResponse(account: %1, msg: %2)")
                    .arg(describe(error.account), quoted(error.msg));
            } else if constexpr (std::is_same_v<E, InvalidURL>) {
                return QStringLiteral("invalidURL(account: %1)").arg(describe(error.account));
            } else if constexpr (std::is_same_v<E, InternalError>) {
                return QStringLiteral("internalError(msg: %1, account: %2)")
                    .arg(quoted(error.msg), describe(error.account));
            } else if constexpr (std::is_same_v<E, MultipleErrors>) {
                QStringList members;
                for (const MirevaleAPIError& member : error.errors)
                    members.append(member.description());
                return QStringLiteral("multipleErrors([") + members.join(QStringLiteral(", ")) +
                       QStringLiteral("])");
            } else {
                return QStringLiteral("libEmptyResponse");
            }
        },
        value_);
}

} // namespace mirevale
