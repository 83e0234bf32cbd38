#include "core/accounts/StoredAccounts.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>

namespace mirevale {
namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text of each element of a JSON array that the parser has accepted, as it
// stands in the document, without the white space around it. Scans strings,
// escapes and nesting only: the parser has checked everything else.
QList<QByteArray> arrayElementTexts(const QByteArray& json) {
    QList<QByteArray> elements;
    qsizetype at = json.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (at < json.size() && json[at] != '[')
        ++at;
    ++at;
    int depth = 0;
    qsizetype start = -1;
    const auto close = [&](qsizetype end) {
        if (start < 0)
            return;
        while (end > start && isJsonSpace(json[end - 1]))
            --end;
        elements.append(json.mid(start, end - start));
        start = -1;
    };
    for (; at < json.size(); ++at) {
        const char c = json[at];
        if (isJsonSpace(c))
            continue;
        if (depth == 0 && (c == ',' || c == ']')) {
            close(at);
            if (c == ']')
                break;
            continue;
        }
        if (start < 0)
            start = at;
        if (c == '"') {
            for (++at; at < json.size() && json[at] != '"'; ++at) {
                if (json[at] == '\\')
                    ++at;
            }
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return elements;
}

} // namespace

StoredAccounts::StoredAccounts(const QList<Account>& accounts) {
    for (const Account& account : accounts)
        append(account);
}

Expected<StoredAccounts, DecodingError> StoredAccounts::fromJson(const QByteArray& json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return DecodingError({}, QStringLiteral("not valid JSON (%1 at byte %2)")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset));
    if (!document.isArray())
        return DecodingError({}, QStringLiteral("expected a list"));
    const QJsonArray array = document.array();
    const QList<QByteArray> texts = arrayElementTexts(json);
    if (texts.size() != array.size())
        return DecodingError({}, QStringLiteral("the list's entries cannot be told apart"));

    StoredAccounts stored;
    for (qsizetype i = 0; i < array.size(); ++i)
        stored.entries_.append(
            {texts.at(i), Account::fromJson(array.at(i), u'[' + QString::number(i) + u']')});
    return stored;
}

QByteArray StoredAccounts::toJson() const {
    QByteArray json("[");
    for (const Entry& entry : entries_) {
        if (json.size() > 1)
            json.append(',');
        json.append(entry.json);
    }
    json.append(']');
    return json;
}

QList<Account> StoredAccounts::accounts() const {
    QList<Account> accounts;
    for (const Entry& entry : entries_) {
        if (entry.read)
            accounts.append(*entry.read);
    }
    return accounts;
}

QList<DecodingError> StoredAccounts::unreadableEntries() const {
    QList<DecodingError> errors;
    for (const Entry& entry : entries_) {
        if (!entry.read)
            errors.append(entry.read.error());
    }
    return errors;
}

void StoredAccounts::append(const Account& account) {
    entries_.append({account.toJson(), account});
}

bool StoredAccounts::removeFirst(const QUuid& id) {
    const auto found = std::find_if(entries_.cbegin(), entries_.cend(), [&id](const Entry& entry) {
        return entry.read && entry.read->id == id;
    });
    if (found == entries_.cend())
        return false;
    entries_.erase(found);
    return true;
}

} // namespace mirevale
