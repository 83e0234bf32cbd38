#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace mirevale {

// The word-prefix matching of the search, as text rules over ICU:
// - the query is trimmed of spaces (general category Zs) and tabs only;
// - "/", "-" and "." separate words like spaces do, in the query and in names;
// - words are split at every White_Space character;
// - query words are tried longest first (in user-perceived characters), in
//   query order when equally long;
// - a name matches when every query word begins a name word of its own,
//   ignoring case and diacritical marks, without locale rules.
// All of it is pure and safe from any thread.
class QueryMatcher {
public:
    QueryMatcher() = delete;

    // The query without leading and trailing spaces and tabs; line breaks stay.
    static QStringView trimmed(QStringView query);
    // The words of a text, in order, as views into it; never empty words.
    static QList<QStringView> words(QStringView text);
    // The words of a trimmed query, longest first, ties in query order.
    static QStringList queryWords(QStringView trimmedQuery);
    // The number of user-perceived characters (grapheme clusters).
    static qsizetype graphemeCount(QStringView text);
    // The form in which words are compared: full case folding, canonical
    // decomposition, nonspacing marks (Mn) removed, then recomposed, so that
    // "É" and "e" compare equal but a partly typed Hangul syllable does not
    // begin the whole one.
    static QString folded(QStringView word);
    // Whether every query word (in the order given) begins a word of the name
    // of its own; the first remaining name word that fits is taken. Folds the
    // name every time: the plain rule, which the search's index follows.
    static bool matches(QStringView name, const QStringList& queryWords);

    static bool isWordSeparator(char32_t c);
    static bool isQueryTrimmed(char32_t c);
};

} // namespace mirevale
