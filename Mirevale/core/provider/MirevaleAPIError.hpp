#pragma once

#include "core/model/Account.hpp"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace mirevale {

// A failure of a provider call, as the library reports it. The account, when
// known, is only used to say whose call failed.
class MirevaleAPIError {
public:
    struct Unauthorized { // library code 101
        std::optional<Account> account;
        bool operator==(const Unauthorized&) const = default;
    };
    struct UnexpectedResponse { // library code 102
        std::optional<Account> account;
        QString msg;
        bool operator==(const UnexpectedResponse&) const = default;
    };
    struct InvalidURL { // library code 103
        std::optional<Account> account;
        bool operator==(const InvalidURL&) const = default;
    };
    struct InternalError { // library code 0
        QString msg;
        std::optional<Account> account;
        bool operator==(const InternalError&) const = default;
    };
    struct MultipleErrors { // several error objects, in answer order
        std::vector<MirevaleAPIError> errors;
        bool operator==(const MultipleErrors&) const;
    };
    struct LibEmptyResponse { // the library gave no answer
        bool operator==(const LibEmptyResponse&) const = default;
    };
    using Case = std::variant<Unauthorized, UnexpectedResponse, InvalidURL, InternalError,
                              MultipleErrors, LibEmptyResponse>;

    static MirevaleAPIError unauthorized(std::optional<Account> account);
    static MirevaleAPIError unexpectedResponse(std::optional<Account> account, QString msg);
    static MirevaleAPIError invalidURL(std::optional<Account> account);
    static MirevaleAPIError internalError(QString msg, std::optional<Account> account);
    static MirevaleAPIError multipleErrors(std::vector<MirevaleAPIError> errors);
    static MirevaleAPIError libEmptyResponse();

    const Case& value() const { return value_; }
    template <class C> const C* as() const { return std::get_if<C>(&value_); }

    // The text the user sees.
    QString message() const;
    // "GitLab (dev): " before the text when the account is known; the user
    // name as DisplayText shows names.
    static QString prefixed(const QString& text, const std::optional<Account>& account);
    // For logs: the case and its values, accounts without their tokens, the
    // texts as DisplayText shows them.
    QString description() const;

    bool operator==(const MirevaleAPIError&) const = default;

private:
    explicit MirevaleAPIError(Case value);
    Case value_;
};

} // namespace mirevale
