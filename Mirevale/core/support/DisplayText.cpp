#include "core/support/DisplayText.hpp"

#include <QStringView>
#include <algorithm>

namespace mirevale {
namespace {

constexpr char16_t ellipsis = u'\u2026';
constexpr char16_t replacement = u'\uFFFD';

// The characters of Unicode's Bidi_Control property.
bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What ends a line for the text layout or the text for a screen reader: the
// C0 and C1 controls (general category Cc) and the line and paragraph separators.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool needsChange(QChar character) {
    const char16_t c = character.unicode();
    if (c >= 0x20 && c < 0x7F)
        return false;
    return isControl(c) || isBidiControl(c) || QChar::isSurrogate(c);
}

// How many units of a text longer than the bound to keep before the
// ellipsis: never half of a surrogate pair.
qsizetype keptLength(QStringView text, qsizetype maxLength) {
    const qsizetype keep = maxLength - 1;
    if (keep > 0 && text[keep - 1].isHighSurrogate() && text[keep].isLowSurrogate())
        return keep - 1;
    return keep;
}

} // namespace

QString DisplayText::line(const QString& text, qsizetype maxLength) {
    Q_ASSERT(maxLength >= 1);
    const bool cut = text.size() > maxLength;
    const QStringView kept =
        QStringView(text).first(cut ? keptLength(text, maxLength) : text.size());
    if (!cut && std::none_of(kept.begin(), kept.end(), needsChange))
        return text;

    QString shown;
    shown.reserve(kept.size() + 1);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        if (c.isHighSurrogate() && i + 1 < kept.size() && kept[i + 1].isLowSurrogate()) {
            shown.append(c).append(kept[i + 1]);
            ++i;
        } else if (c.isSurrogate()) {
            shown.append(QChar(replacement));
        } else if (isControl(c.unicode())) {
            shown.append(u' ');
        } else if (!isBidiControl(c.unicode())) {
            shown.append(c);
        }
    }
    if (cut)
        shown.append(QChar(ellipsis));
    return shown;
}

} // namespace mirevale
