#include "viewmodels/search/FoldedNameIndex.hpp"

#include "viewmodels/search/QueryMatcher.hpp"

#include <cstring>
#include <unicode/uchar.h>

namespace mirevale {
namespace {

constexpr bool isAsciiBreak(char16_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d) || c == '/' || c == '-' || c == '.';
}

// White_Space holds no character beyond the first plane, so a surrogate never breaks.
bool isBreak(char16_t c) {
    if (c < 0x80)
        return isAsciiBreak(c);
    return !QChar::isSurrogate(c) && u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

} // namespace

FoldedNameIndex::Query::Query(const QStringList& queryWords) {
    words_.reserve(std::size_t(queryWords.size()));
    for (const QString& word : queryWords) {
        QString folded = QueryMatcher::folded(word);
        const char16_t head = folded.isEmpty() ? char16_t(0) : char16_t(folded.front().unicode());
        words_.push_back({std::move(folded), head});
    }
}

void FoldedNameIndex::reserve(qsizetype rows) {
    rowStart_.reserve(std::size_t(rows) + 1);
    // Names run to a few words of under ten characters.
    wordStart_.reserve(std::size_t(rows) * 5 + 1);
    wordHead_.reserve(std::size_t(rows) * 5);
    chars_.reserve(std::size_t(rows) * 32);
}

void FoldedNameIndex::appendWord(QStringView folded) {
    const auto* text = reinterpret_cast<const char16_t*>(folded.utf16());
    chars_.insert(chars_.end(), text, text + folded.size());
    wordStart_.push_back(std::uint32_t(chars_.size()));
    wordHead_.push_back(folded.isEmpty() ? char16_t(0) : text[0]);
}

void FoldedNameIndex::append(QStringView name) {
    const auto* text = reinterpret_cast<const char16_t*>(name.utf16());
    const qsizetype length = name.size();
    qsizetype at = 0;
    while (at < length) {
        while (at < length && isBreak(text[at]))
            ++at;
        if (at == length)
            break;
        const qsizetype start = at;
        bool ascii = true;
        while (at < length && !isBreak(text[at])) {
            ascii = ascii && text[at] < 0x80;
            ++at;
        }
        if (ascii) {
            // Folding ASCII is lowering it; done in place for the common case.
            wordHead_.push_back(0);
            for (qsizetype i = start; i < at; ++i) {
                const char16_t c = text[i];
                chars_.push_back(c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c);
            }
            wordHead_.back() = chars_[wordStart_.back()];
            wordStart_.push_back(std::uint32_t(chars_.size()));
        } else {
            appendWord(QueryMatcher::folded(name.sliced(start, at - start)));
        }
    }
    rowStart_.push_back(std::uint32_t(wordHead_.size()));
}

void FoldedNameIndex::appendFrom(const FoldedNameIndex& other, qsizetype row) {
    const std::uint32_t first = other.rowStart_[std::size_t(row)];
    const std::uint32_t last = other.rowStart_[std::size_t(row) + 1];
    const std::uint32_t base = other.wordStart_[first];
    const std::uint32_t offset = std::uint32_t(chars_.size());
    chars_.insert(chars_.end(), other.chars_.begin() + base,
                  other.chars_.begin() + other.wordStart_[last]);
    for (std::uint32_t w = first; w < last; ++w) {
        wordStart_.push_back(other.wordStart_[w + 1] - base + offset);
        wordHead_.push_back(other.wordHead_[w]);
    }
    rowStart_.push_back(std::uint32_t(wordHead_.size()));
}

bool FoldedNameIndex::wordBegins(std::uint32_t word, const Query::Word& prefix) const {
    const auto prefixLength = std::uint32_t(prefix.text.size());
    if (prefixLength == 0)
        return true;
    if (wordHead_[word] != prefix.head)
        return false;
    const std::uint32_t start = wordStart_[word];
    if (wordStart_[word + 1] - start < prefixLength)
        return false;
    return std::memcmp(chars_.data() + start + 1, prefix.text.utf16() + 1,
                       (prefixLength - 1) * sizeof(char16_t)) == 0;
}

bool FoldedNameIndex::matches(qsizetype row, const Query& query) const {
    if (query.words_.empty())
        return true;
    const std::uint32_t first = rowStart_[std::size_t(row)];
    const std::uint32_t count = rowStart_[std::size_t(row) + 1] - first;
    if (count == 0)
        return false;
    if (count <= 64) {
        // Which name words earlier query words took, as bits.
        std::uint64_t used = 0;
        for (const Query::Word& word : query.words_) {
            std::uint32_t w = 0;
            while (w < count && ((used >> w & 1) || !wordBegins(first + w, word)))
                ++w;
            if (w == count)
                return false;
            used |= std::uint64_t(1) << w;
        }
        return true;
    }
    std::vector<bool> used(count);
    for (const Query::Word& word : query.words_) {
        std::uint32_t w = 0;
        while (w < count && (used[w] || !wordBegins(first + w, word)))
            ++w;
        if (w == count)
            return false;
        used[w] = true;
    }
    return true;
}

} // namespace mirevale
