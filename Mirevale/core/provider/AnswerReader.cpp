#include "core/provider/AnswerReader.hpp"

#include <QJsonDocument>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mirevale {
namespace {

// Scans one list answer of the shape the library writes. Every method returns
// false when the text is not what it expects; the caller then gives the whole
// answer to the strict reader, so nothing here names a fault.
class Scanner {
public:
    explicit Scanner(QByteArrayView text)
        : at_(text.data())
        , end_(text.data() + text.size()) {}

    bool atEnd() {
        skipSpace();
        return at_ == end_;
    }

    bool take(char c) {
        skipSpace();
        if (at_ == end_ || *at_ != c)
            return false;
        ++at_;
        return true;
    }

    bool peek(char c) {
        skipSpace();
        return at_ != end_ && *at_ == c;
    }

    // A literal such as null, with the whitespace before it.
    bool takeWord(std::string_view word) {
        skipSpace();
        if (std::size_t(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()))
            return false;
        at_ += word.size();
        return true;
    }

    // A key without escapes and its colon.
    bool key(std::string_view& name) {
        bool escaped = false;
        if (!rawString(name, escaped) || escaped)
            return false;
        return take(':');
    }

    // The members of an object whose "{" has been taken: calls member(key)
    // for each, which reads the value. An empty object is fine.
    template <class Member> bool members(Member member) {
        if (take('}'))
            return true;
        do {
            std::string_view name;
            if (!key(name) || !member(name))
                return false;
        } while (take(','));
        return take('}');
    }

    // The elements of an array whose "[" has been taken.
    template <class Element> bool elements(Element element) {
        if (take(']'))
            return true;
        do {
            if (!element())
                return false;
        } while (take(','));
        return take(']');
    }

    bool string(QString& out) {
        std::string_view raw;
        bool escaped = false;
        if (!rawString(raw, escaped))
            return false;
        if (!escaped) {
            out = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            return true;
        }
        return unescape(raw, out);
    }

    bool boolean(bool& out) {
        if (takeWord("true")) {
            out = true;
            return true;
        }
        if (takeWord("false")) {
            out = false;
            return true;
        }
        return false;
    }

    // A whole number written with digits only, as error codes are.
    bool integer(qint64& out) {
        skipSpace();
        const char* start = at_;
        qint64 value = 0;
        while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - start < 15)
            value = value * 10 + (*at_++ - '0');
        const qsizetype digits = at_ - start;
        // A leading zero, a sign, a fraction or an exponent is for the strict reader.
        if (digits == 0 || (digits > 1 && *start == '0'))
            return false;
        if (at_ != end_ &&
            (*at_ == '.' || *at_ == 'e' || *at_ == 'E' || (*at_ >= '0' && *at_ <= '9')))
            return false;
        out = value;
        return true;
    }

    // A value nobody reads: texts, literals, plain whole numbers and shallow
    // containers of them. Anything else is left to the strict reader.
    bool skipValue(int depth = 0) {
        if (depth > 16)
            return false;
        skipSpace();
        if (at_ == end_)
            return false;
        switch (*at_) {
        case '"': {
            QString ignored;
            return string(ignored);
        }
        case '{':
            ++at_;
            return members([&](std::string_view) { return skipValue(depth + 1); });
        case '[':
            ++at_;
            return elements([&] { return skipValue(depth + 1); });
        case 'n':
            return takeWord("null");
        case 't':
            return takeWord("true");
        case 'f':
            return takeWord("false");
        case '-':
            // The digits must follow the sign at once.
            if (end_ - at_ < 2 || at_[1] < '0' || at_[1] > '9')
                return false;
            ++at_;
            [[fallthrough]];
        default: {
            qint64 ignored = 0;
            return integer(ignored);
        }
        }
    }

private:
    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t'))
            ++at_;
    }

    // The bytes between the quotes; `escaped` tells whether a backslash is in
    // them. A control character in a text is not JSON.
    bool rawString(std::string_view& raw, bool& escaped) {
        if (!take('"'))
            return false;
        const char* start = at_;
        escaped = false;
        for (;;) {
            at_ = plainRunEnd(at_);
            if (at_ == end_)
                return false;
            const auto byte = static_cast<unsigned char>(*at_);
            if (byte == '"')
                break;
            if (byte < 0x20)
                return false;
            // A backslash: step over it and the character it escapes.
            escaped = true;
            at_ += 2;
            if (at_ > end_)
                return false;
        }
        raw = std::string_view(start, std::size_t(at_ - start));
        ++at_;
        return true;
    }

    // The first quote, backslash or control byte from `from` on, or the end.
    // Most of an answer is texts, so they are scanned sixteen bytes at a time.
    const char* plainRunEnd(const char* from) const {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i highestControl = _mm_set1_epi8(0x1f);
        for (; end_ - from >= 16; from += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            __m128i stops = _mm_cmpeq_epi8(chunk, quote);
            stops = _mm_or_si128(stops, _mm_cmpeq_epi8(chunk, backslash));
            // Unsigned: a byte is a control byte when the smaller of it and 0x1f is itself.
            stops = _mm_or_si128(stops, _mm_cmpeq_epi8(_mm_min_epu8(chunk, highestControl), chunk));
            if (const int mask = _mm_movemask_epi8(stops))
                return from + __builtin_ctz(unsigned(mask));
        }
#endif
        while (from != end_ && *from != '"' && *from != '\\' &&
               static_cast<unsigned char>(*from) >= 0x20)
            ++from;
        return from;
    }

    static bool hex4(QStringView text, qsizetype at, char16_t& unit) {
        if (at + 4 > text.size())
            return false;
        char digits[4];
        for (qsizetype i = 0; i < 4; ++i) {
            const char16_t c = text[at + i].unicode();
            if (c >= 0x80)
                return false;
            digits[i] = char(c);
        }
        std::uint16_t value = 0;
        const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
        if (error != std::errc() || end != digits + 4)
            return false;
        unit = value;
        return true;
    }

    // A text with escapes; a lone surrogate is left to the strict reader. The
    // whole text is decoded once and the escapes, plain ASCII in UTF-16 too,
    // are replaced in place by the units they stand for.
    static bool unescape(std::string_view raw, QString& out) {
        QString text = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        // QString::fromUtf8 drops a leading byte order mark; the strict reader
        // keeps it in a string with escapes.
        if (raw.starts_with("\xEF\xBB\xBF"))
            text.prepend(QChar(QChar::ByteOrderMark));
        QChar* const data = text.data();
        const QStringView view(text);
        qsizetype write = 0;
        qsizetype read = 0;
        for (qsizetype at; (at = view.indexOf(u'\\', read)) >= 0;) {
            std::memmove(data + write, data + read, std::size_t(at - read) * sizeof(QChar));
            write += at - read;
            if (at + 1 == view.size())
                return false;
            const char16_t kind = view[at + 1].unicode();
            read = at + 2;
            switch (kind) {
            case u'"':
            case u'\\':
            case u'/':
                data[write++] = QChar(kind);
                break;
            case u'b':
                data[write++] = u'\b';
                break;
            case u'f':
                data[write++] = u'\f';
                break;
            case u'n':
                data[write++] = u'\n';
                break;
            case u'r':
                data[write++] = u'\r';
                break;
            case u't':
                data[write++] = u'\t';
                break;
            case u'u': {
                char16_t unit = 0;
                if (!hex4(view, read, unit))
                    return false;
                read += 4;
                if (QChar::isLowSurrogate(unit))
                    return false;
                data[write++] = QChar(unit);
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    if (view.mid(read, 2) != u"\\u" || !hex4(view, read + 2, low) ||
                        !QChar::isLowSurrogate(low))
                        return false;
                    read += 6;
                    data[write++] = QChar(low);
                }
                break;
            }
            default:
                return false;
            }
        }
        std::memmove(data + write, data + read, std::size_t(view.size() - read) * sizeof(QChar));
        text.truncate(write + view.size() - read);
        out = std::move(text);
        return true;
    }

    const char* at_;
    const char* end_;
};

// Marks each required key as it is read; a key written twice is for the
// strict reader, whose choice between the two it does not guess.
template <std::size_t N> class KeySet {
public:
    explicit KeySet(std::array<std::string_view, N> names)
        : names_(names) {}

    // The key's place, or N for a key not in the set.
    std::size_t find(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names_[i] == name)
                return i;
        return N;
    }
    bool mark(std::size_t i) {
        const unsigned bit = 1u << i;
        if (seen_ & bit)
            return false;
        seen_ |= bit;
        return true;
    }
    bool all() const { return seen_ == (1u << N) - 1; }

private:
    std::array<std::string_view, N> names_;
    unsigned seen_ = 0;
};

template <class Item> struct ItemScan;

template <> struct ItemScan<Repository> {
    static bool read(Scanner& scanner, Repository& item) {
        KeySet<3> keys({"id", "name", "url"});
        const bool read = scanner.members([&](std::string_view name) {
            const std::size_t i = keys.find(name);
            if (i == 3)
                return scanner.skipValue();
            if (!keys.mark(i))
                return false;
            return scanner.string(i == 0 ? item.id : i == 1 ? item.name : item.url);
        });
        return read && keys.all();
    }
};

template <> struct ItemScan<MergeRequest> {
    static bool read(Scanner& scanner, MergeRequest& item) {
        KeySet<5> keys({"id", "name", "url", "repositoryName", "isOwner"});
        const bool read = scanner.members([&](std::string_view name) {
            const std::size_t i = keys.find(name);
            if (i == 5)
                return scanner.skipValue();
            if (!keys.mark(i))
                return false;
            switch (i) {
            case 0:
                return scanner.string(item.id);
            case 1:
                return scanner.string(item.name);
            case 2:
                return scanner.string(item.url);
            case 3:
                return scanner.string(item.repositoryName);
            default:
                return scanner.boolean(item.isOwner);
            }
        });
        return read && keys.all();
    }
};

bool scanError(Scanner& scanner, ResponseError& error) {
    if (!scanner.take('{'))
        return false;
    KeySet<3> keys({"message", "code", "accountID"});
    const bool read = scanner.members([&](std::string_view name) {
        const std::size_t i = keys.find(name);
        if (i == 3)
            return scanner.skipValue();
        if (!keys.mark(i))
            return false;
        if (i == 0)
            return scanner.string(error.message);
        if (i == 2)
            return scanner.string(error.accountID);
        qint64 number = 0;
        if (!scanner.integer(number))
            return false;
        const auto code = ResponseError::errorCode(number);
        if (!code)
            return false;
        error.code = *code;
        return true;
    });
    return read && keys.all();
}

// Roughly the bytes one item takes in an answer, to size the list once; an
// answer of something else than items reserves no more than this many.
constexpr qsizetype BytesPerItem = 160;
constexpr qsizetype MostReservedItems = 1 << 18;

template <class Item> bool scanItems(Scanner& scanner, QList<Item>& items, qsizetype answerSize) {
    if (scanner.takeWord("null"))
        return true;
    if (!scanner.take('['))
        return false;
    items.reserve(std::min(answerSize / BytesPerItem + 1, MostReservedItems));
    return scanner.elements([&] {
        if (!scanner.take('{'))
            return false;
        Item& item = items.emplaceBack();
        return ItemScan<Item>::read(scanner, item);
    });
}

template <class Item>
bool scanAnswer(Scanner& scanner, QByteArrayView itemsKey, ListAnswer<Item>& answer,
                qsizetype answerSize) {
    const std::string_view itemsName(itemsKey.data(), std::size_t(itemsKey.size()));
    if (!scanner.take('{'))
        return false;
    KeySet<2> top({"errors", "data"});
    const bool read = scanner.members([&](std::string_view name) {
        const std::size_t i = top.find(name);
        if (i == 2)
            return scanner.skipValue();
        if (!top.mark(i))
            return false;
        if (scanner.takeWord("null"))
            return true;
        if (i == 0) {
            if (!scanner.take('['))
                return false;
            return scanner.elements(
                [&] { return scanError(scanner, answer.errors.emplaceBack()); });
        }
        if (!scanner.take('{'))
            return false;
        bool seenItems = false;
        return scanner.members([&](std::string_view dataName) {
            if (dataName != itemsName)
                return scanner.skipValue();
            if (seenItems)
                return false;
            seenItems = true;
            return scanItems(scanner, answer.items, answerSize);
        });
    });
    return read && scanner.atEnd();
}

Expected<QList<ResponseError>, DecodingError> readErrors(const JsonObjectReader& answer) {
    auto errors = answer.optionalArray(QStringLiteral("errors"));
    if (!errors)
        return std::move(errors).error();
    if (!errors->has_value())
        return QList<ResponseError>();
    return JsonObjectReader::readArray<ResponseError>(
        **errors, answer.pathOf(QStringLiteral("errors")), &ResponseError::fromJson);
}

} // namespace

Expected<JsonObjectReader, DecodingError> AnswerReader::document(QByteArrayView answer) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8.decode(answer);
    if (utf8.hasError())
        return DecodingError({}, QStringLiteral("the answer is not valid UTF-8"));
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(answer.data(), answer.size()), &error);
    if (error.error != QJsonParseError::NoError)
        return DecodingError({}, QStringLiteral("not valid JSON (%1 at byte %2)")
                                     .arg(error.errorString())
                                     .arg(error.offset));
    if (!document.isObject())
        return DecodingError({}, QStringLiteral("expected an object"));
    return JsonObjectReader::from(document.object(), QString());
}

Expected<QList<ResponseError>, DecodingError> AnswerReader::errors(const JsonObjectReader& answer) {
    return readErrors(answer);
}

template <class Item>
std::optional<ListAnswer<Item>> AnswerReader::scan(QByteArrayView answer, QByteArrayView itemsKey) {
    // Checked whole and at once, so the scanner copies texts without looking at them.
    if (!answer.isValidUtf8())
        return std::nullopt;
    Scanner scanner(answer);
    ListAnswer<Item> read;
    if (!scanAnswer(scanner, itemsKey, read, answer.size()))
        return std::nullopt;
    return read;
}

template <class Item>
Expected<ListAnswer<Item>, DecodingError> AnswerReader::strict(QByteArrayView text,
                                                               const QString& itemsKey) {
    auto answer = document(text);
    if (!answer)
        return std::move(answer).error();
    auto errors = readErrors(*answer);
    if (!errors)
        return std::move(errors).error();
    auto data = answer->optionalObject(QStringLiteral("data"));
    if (!data)
        return std::move(data).error();
    QList<Item> items;
    if (data->has_value()) {
        auto list = (*data)->optionalArray(itemsKey);
        if (!list)
            return std::move(list).error();
        if (list->has_value()) {
            auto read = JsonObjectReader::readArray<Item>(**list, (*data)->pathOf(itemsKey),
                                                          &Item::fromJson);
            if (!read)
                return std::move(read).error();
            items = std::move(read).value();
        }
    }
    return ListAnswer<Item>{std::move(items), std::move(errors).value()};
}

template <class Item>
Expected<ListAnswer<Item>, DecodingError> AnswerReader::list(QByteArrayView answer,
                                                             const QString& itemsKey) {
    if (auto scanned = scan<Item>(answer, itemsKey.toUtf8()))
        return std::move(*scanned);
    return strict<Item>(answer, itemsKey);
}

template std::optional<ListAnswer<Repository>> AnswerReader::scan(QByteArrayView, QByteArrayView);
template std::optional<ListAnswer<MergeRequest>> AnswerReader::scan(QByteArrayView, QByteArrayView);
template Expected<ListAnswer<Repository>, DecodingError> AnswerReader::strict(QByteArrayView,
                                                                              const QString&);
template Expected<ListAnswer<MergeRequest>, DecodingError> AnswerReader::strict(QByteArrayView,
                                                                                const QString&);
template Expected<ListAnswer<Repository>, DecodingError> AnswerReader::list(QByteArrayView,
                                                                            const QString&);
template Expected<ListAnswer<MergeRequest>, DecodingError> AnswerReader::list(QByteArrayView,
                                                                              const QString&);

} // namespace mirevale
