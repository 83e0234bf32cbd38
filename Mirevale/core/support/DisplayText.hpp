#pragma once

#include <QString>

namespace mirevale {

// Text that came from a provider or from stored data, made fit to be shown
// and read out on one line, whatever was sent:
// - at most a given number of UTF-16 units, an ellipsis ending a text that
//   was cut, so no name of any length can hold up the text layout;
// - line breaks and every other control character (NUL, tab, escape, the C1
//   controls, the line and paragraph separators) become a space: one row, and
//   nothing that ends the text early for a screen reader;
// - Unicode's bidirectional controls (the embeddings, overrides and isolates
//   and the LRM, RLM and ALM marks) are removed: a name shows its characters in
//   the order it holds them and cannot reorder the text around it; text in a
//   right-to-left script still reads right to left by its letters' own direction;
// - a lone surrogate becomes U+FFFD.
// Text that needs none of it is returned as it is, without a copy. Pure and
// safe from any thread.
class DisplayText {
public:
    DisplayText() = delete;

    // User names and hosts: GitLab allows 255 characters, GitHub 39.
    static constexpr qsizetype nameLength = 256;
    // Addresses, result names and error texts, which the views elide or wrap.
    static constexpr qsizetype textLength = 1024;

    // The text as it may be shown; maxLength counts the ellipsis and is at least 1.
    static QString line(const QString& text, qsizetype maxLength);
};

} // namespace mirevale
