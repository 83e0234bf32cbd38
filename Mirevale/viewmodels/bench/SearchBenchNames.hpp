#pragma once

// The names and the typing of the search benchmarks: the view model's and the
// result list's figures come from the same results and keystrokes.

#include "core/model/Repository.hpp"
#include "viewmodels/search/QueryMatcher.hpp"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace mirevale::bench {

// Repository names as hosts list them: an owner, a slash and a few words
// joined by hyphens, full stops or underscores; some words carry accents or
// are not Latin at all.
class NameMaker {
public:
    NameMaker() {
        const char* syllables[] = {"ka",  "lo",  "mi",  "re",  "va",  "le",  "to",
                                   "su",  "na",  "ri",  "po",  "de",  "gi",  "an",
                                   "el",  "or",  "um",  "ix",  "qu",  "ze",  "bar",
                                   "fin", "tor", "sel", "dra", "mon", "pix", "wen"};
        for (int i = 0; i < 2500; ++i) {
            std::string word;
            const int count = 2 + int(random_() % 3);
            for (int s = 0; s < count; ++s)
                word += syllables[random_() % std::size(syllables)];
            vocabulary_.push_back(QString::fromStdString(word));
        }
        for (const char* word :
             {"api",    "app",   "web",    "server",  "client", "core",   "tools",
              "docs",   "cli",   "sdk",    "service", "plugin", "bot",    "ui",
              "data",   "infra", "deploy", "config",  "test",   "lib",    "mirevale",
              "search", "panel", "auth",   "gateway", "worker", "mobile", "desktop"})
            common_.push_back(QString::fromLatin1(word));
        for (const char* word : {"café", "über", "naïve", "zürich", "são", "résumé", "façade",
                                 "niño", "ångström", "crème", "smörgås", "déjà", "日本", "검색"})
            accented_.push_back(QString::fromUtf8(word));
        for (int i = 0; i < 500; ++i)
            owners_.push_back(word());
    }

    QString name() {
        QString repository = word();
        const int more = int(random_() % 4);
        for (int i = 0; i < more; ++i) {
            const char joiners[] = {'-', '-', '-', '.', '_'};
            repository += QChar::fromLatin1(joiners[random_() % std::size(joiners)]);
            repository += word();
        }
        // Owners are few and some own many repositories.
        const std::size_t owner = std::size_t(random_() % 500) * (random_() % 2) % 500;
        return owners_[owner] + u'/' + repository;
    }

private:
    QString word() {
        const unsigned pick = random_() % 100;
        if (pick < 30)
            return common_[random_() % common_.size()];
        if (pick < 34)
            return accented_[random_() % accented_.size()];
        return vocabulary_[random_() % vocabulary_.size()];
    }

    std::mt19937 random_{20240611};
    std::vector<QString> vocabulary_;
    std::vector<QString> common_;
    std::vector<QString> accented_;
    std::vector<QString> owners_;
};

inline QList<Repository> makeRepositories(const QStringList& names) {
    QList<Repository> items;
    items.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString id = QString::fromLatin1(QByteArray::number(i).toBase64());
        items.append({id, names[i], QStringLiteral("https://git.example.com/") + names[i]});
    }
    return items;
}

// Keystrokes: each final query typed one character at a time.
struct Typing {
    QStringList queries;
    QStringList keystrokes;
};

inline Typing typing(const QStringList& names) {
    std::mt19937 random(7);
    QStringList finals = {QStringLiteral("mirevale api"), QStringLiteral("zur"),
                          QStringLiteral("web tools"), QStringLiteral("zzqx")};
    for (int i = 0; i < 8; ++i) {
        const QString name = names[qsizetype(random() % std::uint32_t(names.size()))];
        const auto words = QueryMatcher::words(name);
        // The start of the owner, then a later word whole: how people look for one result.
        QString query = words.front().left(3).toString();
        if (words.size() > 1)
            query += u' ' + words.back().toString();
        finals.append(query);
    }
    QStringList typed;
    for (const QString& query : finals)
        for (qsizetype length = 1; length <= query.size(); ++length)
            typed.append(query.left(length));
    return {finals, typed};
}

} // namespace mirevale::bench
