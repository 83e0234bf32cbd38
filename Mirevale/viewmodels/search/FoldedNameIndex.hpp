#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace mirevale {

// The names of a result list, each split into words and folded once
// (QueryMatcher's rules), so that a keystroke only compares prefixes.
// Rows are the positions of the names as they were appended.
class FoldedNameIndex {
public:
    // The folded words of one query, in the order they are tried.
    class Query {
    public:
        explicit Query(const QStringList& queryWords);
        bool isEmpty() const { return words_.empty(); }

    private:
        friend class FoldedNameIndex;
        struct Word {
            QString text;
            char16_t head; // first code unit; 0 for an empty word
        };
        std::vector<Word> words_;
    };

    qsizetype size() const { return qsizetype(rowStart_.size()) - 1; }
    void reserve(qsizetype rows);

    // Folds and appends one name.
    void append(QStringView name);
    // Appends a name already folded in another index, without folding it again.
    void appendFrom(const FoldedNameIndex& other, qsizetype row);

    // Whether each query word begins a name word of its own, the first
    // remaining one that fits, as QueryMatcher::matches decides.
    bool matches(qsizetype row, const Query& query) const;

private:
    void appendWord(QStringView folded);
    bool wordBegins(std::uint32_t word, const Query::Word& prefix) const;

    std::vector<char16_t> chars_;             // every word's folded text, back to back
    std::vector<std::uint32_t> wordStart_{0}; // word w is chars_[wordStart_[w], wordStart_[w+1])
    std::vector<char16_t> wordHead_;          // first code unit of each word, 0 when empty
    std::vector<std::uint32_t> rowStart_{0};  // row r is words [rowStart_[r], rowStart_[r+1])
};

} // namespace mirevale
