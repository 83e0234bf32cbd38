#include "viewmodels/search/QueryMatcher.hpp"

#include <algorithm>
#include <memory>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <vector>

namespace mirevale {
namespace {

bool isWordBreak(char32_t c) {
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == '/' || c == '-' || c == '.';
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// ICU's writers report the length they need when the buffer is short; this
// runs one of them into a buffer that grows to fit.
template <class Write> std::vector<UChar> intoBuffer(int32_t guess, Write write) {
    std::vector<UChar> out(std::size_t(std::max(guess, 1)));
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = write(out.data(), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(std::size_t(length));
        status = U_ZERO_ERROR;
        length = write(out.data(), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status))
        return {};
    out.resize(std::size_t(length));
    return out;
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

} // namespace

bool QueryMatcher::isWordSeparator(char32_t c) {
    return c == '/' || c == '-' || c == '.';
}

bool QueryMatcher::isQueryTrimmed(char32_t c) {
    return c == 0x09 || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

QStringView QueryMatcher::trimmed(QStringView query) {
    const auto* data = reinterpret_cast<const UChar*>(query.utf16());
    const int32_t length = int32_t(query.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U16_NEXT(data, next, length, c);
        if (!isQueryTrimmed(char32_t(c)))
            break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U16_PREV(data, begin, previous, c);
        if (!isQueryTrimmed(char32_t(c)))
            break;
        end = previous;
    }
    return query.sliced(begin, end - begin);
}

QList<QStringView> QueryMatcher::words(QStringView text) {
    QList<QStringView> result;
    const auto* data = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());
    int32_t wordStart = -1;
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U16_NEXT(data, at, length, c);
        if (isWordBreak(char32_t(c))) {
            if (wordStart >= 0)
                result.append(text.sliced(wordStart, start - wordStart));
            wordStart = -1;
        } else if (wordStart < 0) {
            wordStart = start;
        }
    }
    if (wordStart >= 0)
        result.append(text.sliced(wordStart));
    return result;
}

qsizetype QueryMatcher::graphemeCount(QStringView text) {
    // Every ASCII character but the CR LF pair is a cluster of its own, and a
    // word holds no line break.
    if (isAscii(text) && !text.contains(u'\r'))
        return text.size();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()),
                  int32_t(text.size()), &status));
    if (U_FAILURE(status))
        return text.size();
    qsizetype count = 0;
    ubrk_first(iterator.get());
    while (ubrk_next(iterator.get()) != UBRK_DONE)
        ++count;
    return count;
}

QStringList QueryMatcher::queryWords(QStringView trimmedQuery) {
    struct Word {
        QStringView text;
        qsizetype length;
    };
    std::vector<Word> words;
    for (const QStringView word : QueryMatcher::words(trimmedQuery))
        words.push_back({word, graphemeCount(word)});
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.length > b.length; });
    QStringList result;
    result.reserve(qsizetype(words.size()));
    for (const Word& word : words)
        result.append(word.text.toString());
    return result;
}

QString QueryMatcher::folded(QStringView word) {
    if (isAscii(word))
        return word.toString().toLower();

    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return word.toString();

    const auto* source = reinterpret_cast<const UChar*>(word.utf16());
    const int32_t sourceLength = int32_t(word.size());
    const std::vector<UChar> caseFolded =
        intoBuffer(sourceLength + 8, [&](UChar* out, int32_t capacity, UErrorCode* error) {
            return u_strFoldCase(out, capacity, source, sourceLength, U_FOLD_CASE_DEFAULT, error);
        });
    const std::vector<UChar> decomposed = intoBuffer(
        int32_t(caseFolded.size()) * 2 + 8, [&](UChar* out, int32_t capacity, UErrorCode* error) {
            return unorm2_normalize(nfd, caseFolded.data(), int32_t(caseFolded.size()), out,
                                    capacity, error);
        });
    std::vector<UChar> unmarked;
    unmarked.reserve(decomposed.size());
    for (int32_t at = 0, length = int32_t(decomposed.size()); at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U16_NEXT(decomposed.data(), at, length, c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            unmarked.insert(unmarked.end(), decomposed.begin() + start, decomposed.begin() + at);
    }
    const std::vector<UChar> composed = intoBuffer(
        int32_t(unmarked.size()) + 8, [&](UChar* out, int32_t capacity, UErrorCode* error) {
            return unorm2_normalize(nfc, unmarked.data(), int32_t(unmarked.size()), out, capacity,
                                    error);
        });
    return QString(reinterpret_cast<const QChar*>(composed.data()), qsizetype(composed.size()));
}

bool QueryMatcher::matches(QStringView name, const QStringList& queryWords) {
    if (queryWords.isEmpty())
        return true;
    QStringList remaining;
    for (const QStringView word : words(name))
        remaining.append(folded(word));
    if (remaining.isEmpty())
        return false;
    for (const QString& queryWord : queryWords) {
        const QString wanted = folded(queryWord);
        const auto found =
            std::find_if(remaining.cbegin(), remaining.cend(),
                         [&](const QString& word) { return word.startsWith(wanted); });
        if (found == remaining.cend())
            return false;
        remaining.erase(found);
    }
    return true;
}

} // namespace mirevale
