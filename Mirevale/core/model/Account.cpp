#include "core/model/Account.hpp"

#include "core/json/JsonObjectReader.hpp"
#include "core/support/DisplayText.hpp"

#include <QJsonDocument>

namespace mirevale {
namespace {

Expected<QJsonValue, DecodingError> parseDocument(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return DecodingError({}, QStringLiteral("not valid JSON (%1 at byte %2)")
                                     .arg(error.errorString())
                                     .arg(error.offset));
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

} // namespace

std::optional<Account::Provider> Account::Provider::fromRawValue(QStringView raw) {
    for (const Value value : allCases)
        if (raw == Provider(value).rawValue())
            return Provider(value);
    return std::nullopt;
}

QString Account::Provider::rawValue() const {
    switch (value_) {
    case github:
        return QStringLiteral("github");
    case gitlab:
        return QStringLiteral("gitlab");
    case bitbucket:
        return QStringLiteral("bitbucket");
    }
    return {};
}

QString Account::Provider::displayName() const {
    switch (value_) {
    case github:
        return QStringLiteral("GitHub");
    case gitlab:
        return QStringLiteral("GitLab");
    case bitbucket:
        return QStringLiteral("Bitbucket");
    }
    return {};
}

Account::Account(Provider provider, QUrl url, QString username, QString token, QString signInName)
    : Account(QUuid::createUuid(), provider, std::move(url), std::move(username), std::move(token),
              std::move(signInName)) {}

Account::Account(QUuid id, Provider provider, QUrl url, QString username, QString token,
                 QString signInName)
    : id(id)
    , provider(provider)
    , url(std::move(url))
    , username(std::move(username))
    , token(std::move(token))
    , signInName(std::move(signInName)) {}

QString Account::idText() const {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString Account::urlText() const {
    return url.toString(QUrl::FullyEncoded);
}

// The sign-in name stays out: descriptions reach logs as public values. The
// address and the user name may be anything a hand-edited item holds, logged
// at every failed load: one line each, bounded as they are shown.
QString Account::description() const {
    return QStringLiteral("Account(id: %1, provider: %2, url: %3, username: %4)")
        .arg(idText(), provider.displayName(),
             DisplayText::line(url.toString(QUrl::RemovePassword | QUrl::FullyEncoded),
                               DisplayText::textLength),
             DisplayText::line(username, DisplayText::nameLength));
}

bool Account::operator==(const Account& other) const {
    return id == other.id && provider == other.provider && urlText() == other.urlText() &&
           username == other.username && token == other.token && signInName == other.signInName &&
           userUUID == other.userUUID;
}

void Account::writeJson(CompactJsonWriter& writer) const {
    writer.beginObject()
        .key(QStringLiteral("id"))
        .string(idText())
        .key(QStringLiteral("provider"))
        .string(provider.rawValue())
        .key(QStringLiteral("url"))
        .string(urlText())
        .key(QStringLiteral("token"))
        .string(token)
        .key(QStringLiteral("username"))
        .string(username);
    // Only when there is one: every other account is written as it always was.
    if (!signInName.isEmpty())
        writer.key(QStringLiteral("signInName")).string(signInName);
    if (!userUUID.isEmpty())
        writer.key(QStringLiteral("userUUID")).string(userUUID);
    writer.endObject();
}

QByteArray Account::toJson() const {
    CompactJsonWriter writer;
    writeJson(writer);
    return writer.take();
}

QByteArray Account::listToJson(const QList<Account>& accounts) {
    CompactJsonWriter writer;
    writer.beginArray();
    for (const Account& account : accounts)
        account.writeJson(writer);
    writer.endArray();
    return writer.take();
}

std::optional<QUuid> Account::parseUuidText(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

Expected<Account, DecodingError> Account::fromJson(const QJsonValue& value, const QString& path) {
    auto reader = JsonObjectReader::from(value, path);
    if (!reader)
        return std::move(reader).error();
    auto idText = reader->string(QStringLiteral("id"));
    if (!idText)
        return std::move(idText).error();
    const auto id = parseUuidText(*idText);
    if (!id)
        return DecodingError(reader->pathOf(QStringLiteral("id")), QStringLiteral("not a UUID"));
    auto providerText = reader->string(QStringLiteral("provider"));
    if (!providerText)
        return std::move(providerText).error();
    const auto provider = Provider::fromRawValue(*providerText);
    if (!provider)
        return DecodingError(reader->pathOf(QStringLiteral("provider")),
                             QStringLiteral("not a known provider"));
    auto urlText = reader->string(QStringLiteral("url"));
    if (!urlText)
        return std::move(urlText).error();
    const QUrl url(*urlText, QUrl::StrictMode);
    if (urlText->isEmpty() || !url.isValid())
        return DecodingError(reader->pathOf(QStringLiteral("url")),
                             QStringLiteral("not an address"));
    auto token = reader->string(QStringLiteral("token"));
    if (!token)
        return std::move(token).error();
    auto username = reader->string(QStringLiteral("username"));
    if (!username)
        return std::move(username).error();
    auto signInName = reader->optionalString(QStringLiteral("signInName"));
    if (!signInName)
        return std::move(signInName).error();
    auto userUUID = reader->optionalString(QStringLiteral("userUUID"));
    if (!userUUID)
        return std::move(userUUID).error();
    Account account(*id, *provider, url, std::move(username).value(), std::move(token).value(),
                    std::move(signInName).value().value_or(QString()));
    account.userUUID = std::move(userUUID).value().value_or(QString());
    return account;
}

Expected<Account, DecodingError> Account::fromJson(const QByteArray& json) {
    auto document = parseDocument(json);
    if (!document)
        return std::move(document).error();
    return fromJson(*document);
}

Expected<QList<Account>, DecodingError> Account::listFromJson(const QByteArray& json) {
    auto document = parseDocument(json);
    if (!document)
        return std::move(document).error();
    if (!document->isArray())
        return DecodingError({}, QStringLiteral("expected a list"));
    return JsonObjectReader::readArray<Account>(
        document->toArray(), QString(),
        [](const QJsonValue& value, const QString& path) { return fromJson(value, path); });
}

} // namespace mirevale
