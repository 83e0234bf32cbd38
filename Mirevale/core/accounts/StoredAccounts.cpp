#include "core/accounts/StoredAccounts.hpp"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>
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
        stored.entries_.append({stored.nextKey_++, texts.at(i),
                                Account::fromJson(array.at(i), u'[' + QString::number(i) + u']')});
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

QList<qsizetype> StoredAccounts::firstOfEachId() const {
    QList<qsizetype> firsts;
    firsts.reserve(entries_.size());
    QHash<QUuid, qsizetype> firstOfId;
    for (qsizetype at = 0; at < entries_.size(); ++at) {
        const Entry& entry = entries_.at(at);
        if (!entry.read) {
            firsts.append(-1);
            continue;
        }
        const auto found = firstOfId.constFind(entry.read->id);
        if (found != firstOfId.constEnd()) {
            firsts.append(*found);
            continue;
        }
        firstOfId.insert(entry.read->id, at);
        firsts.append(at);
    }
    return firsts;
}

QList<Account> StoredAccounts::accounts() const {
    QList<Account> accounts;
    const QList<qsizetype> firsts = firstOfEachId();
    for (qsizetype at = 0; at < entries_.size(); ++at) {
        if (firsts.at(at) == at)
            accounts.append(*entries_.at(at).read);
    }
    return accounts;
}

QList<StoredAccounts::AccountEntry> StoredAccounts::accountEntries() const {
    QList<AccountEntry> listed;
    const QList<qsizetype> firsts = firstOfEachId();
    for (qsizetype at = 0; at < entries_.size(); ++at) {
        const Entry& entry = entries_.at(at);
        if (entry.read)
            listed.append({entry.key, *entry.read, firsts.at(at) == at});
    }
    return listed;
}

QList<DecodingError> StoredAccounts::unreadableEntries() const {
    QList<DecodingError> errors;
    for (const Entry& entry : entries_) {
        if (!entry.read)
            errors.append(entry.read.error());
    }
    return errors;
}

QList<DecodingError> StoredAccounts::repeatedEntries() const {
    QList<DecodingError> repeats;
    const QList<qsizetype> firsts = firstOfEachId();
    for (qsizetype at = 0; at < entries_.size(); ++at) {
        if (firsts.at(at) >= 0 && firsts.at(at) != at)
            repeats.append(
                DecodingError(u'[' + QString::number(at) + QStringLiteral("].id"),
                              QStringLiteral("the same id as entry [%1]").arg(firsts.at(at))));
    }
    return repeats;
}

void StoredAccounts::keyEntriesFrom(EntryKey first) {
    nextKey_ = first;
    for (Entry& entry : entries_)
        entry.key = nextKey_++;
}

void StoredAccounts::append(const Account& account) {
    entries_.append({nextKey_++, account.toJson(), account});
}

bool StoredAccounts::removeEntry(EntryKey key) {
    const auto found = std::find_if(entries_.cbegin(), entries_.cend(),
                                    [key](const Entry& entry) { return entry.key == key; });
    if (found == entries_.cend())
        return false;
    entries_.erase(found);
    return true;
}

} // namespace mirevale
