#pragma once

#include "core/json/CompactJsonWriter.hpp"
#include "core/json/DecodingError.hpp"
#include "mirevale/Expected.hpp"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <array>
#include <optional>

namespace mirevale {

// One configured provider account. The token is a credential: it goes only
// into library requests and the keychain item, never into a log, an error text
// or a description. The sign-in name, an e-mail address, is personal and kept
// out of logs and descriptions alike.
class Account {
public:
    // The provider kind, with its exact raw value and its display name.
    class Provider {
    public:
        enum Value { github, gitlab, bitbucket };
        static constexpr std::array<Value, 3> allCases{github, gitlab, bitbucket};

        constexpr Provider(Value value)
            : value_(value) {}
        constexpr operator Value() const { return value_; }

        // "github", "gitlab", "bitbucket": exact and case-sensitive.
        static std::optional<Provider> fromRawValue(QStringView raw);
        QString rawValue() const;
        // "GitHub", "GitLab", "Bitbucket".
        QString displayName() const;

    private:
        Value value_;
    };

    // The longest user name an account check may report: GitLab's limit, the
    // largest of the three providers' (GitHub's is 39).
    static constexpr qsizetype maxUsernameLength = 255;

    // An account with a new random id.
    Account(Provider provider, QUrl url, QString username = {}, QString token = {},
            QString signInName = {});
    Account(QUuid id, Provider provider, QUrl url, QString username, QString token,
            QString signInName = {});

    QUuid id;
    Provider provider;
    QUrl url;
    // The user name at the provider, as its account check reported it: shown
    // in the lists and in error texts.
    QString username;
    QString token;
    // The name the token signs in with where that is not the user name: the
    // Atlassian account's e-mail address for a Bitbucket API token. Empty: the
    // account signs in with `username`, as every account stored before did.
    QString signInName;
    // Bitbucket's UUID of the user ("{...}"), as the account check reported
    // it: the library names the user by it in the workspaces' pull-request
    // listings. Empty for accounts checked before it was kept, which the
    // library then asks Bitbucket for, and for the other providers.
    QString userUUID;

    // The id as canonical upper-case text, as written in JSON and in logs.
    QString idText() const;
    // The address as written in JSON.
    QString urlText() const;

    // For logs and error descriptions: id, provider, address (without any
    // password in it) and user name as DisplayText shows them, never the token.
    QString description() const;

    bool operator==(const Account& other) const;

    // The JSON form: keys id, provider, url, token, username, in this order,
    // then signInName and userUUID when there are.
    void writeJson(CompactJsonWriter& writer) const;
    QByteArray toJson() const;
    static QByteArray listToJson(const QList<Account>& accounts);

    // Strict reading: every key required but signInName and userUUID (missing
    // or null reads as empty); the id a UUID text, the provider one of the raw
    // values exactly, the address parseable.
    static Expected<Account, DecodingError> fromJson(const QJsonValue& value,
                                                     const QString& path = {});
    static Expected<Account, DecodingError> fromJson(const QByteArray& json);
    static Expected<QList<Account>, DecodingError> listFromJson(const QByteArray& json);

    // 8-4-4-4-12 hexadecimal digits, either letter case, nothing else.
    static std::optional<QUuid> parseUuidText(QStringView text);
};

} // namespace mirevale
