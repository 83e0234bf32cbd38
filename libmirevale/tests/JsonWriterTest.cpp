#include "json/JsonWriter.hpp"

#include "JsonStringReference.hpp"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>

using mirevale::json::appendJsonString;
using mirevale::json::JsonWriter;
using mirevale::testing::referenceJsonString;

namespace {

std::string written(std::string_view text) {
    // The output starts empty, so the result is just the quoted, escaped string.
    std::string out;
    appendJsonString(out, text);
    return out;
}

struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

class StringEscaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(StringEscaping, WritesTheExactText) {
    EXPECT_EQ(written(GetParam().input), GetParam().expected);
}

// The special byte in each block case sits at a chosen index. The quote is at 15, the last byte of
// the first block. The ampersand is at 16, the first byte of the second block. The two bytes of é
// sit at 15 and 16, across the edge. The control byte is at 40. The invalid byte is at 32, after
// two whole blocks. The separator starts at 17.
INSTANTIATE_TEST_SUITE_P(
    Writer, StringEscaping,
    testing::Values(
        EscapeCase{"plain", "abc", R"("abc")"}, EscapeCase{"empty", "", R"("")"},
        EscapeCase{"quoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
        EscapeCase{"newlineReturnTab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        EscapeCase{"otherControls", std::string("\x01\x08\x0c\x1f", 4),
                   R"("\u0001\u0008\u000c\u001f")"},
        EscapeCase{"nul", std::string("a\0b", 3), R"("a\u0000b")"},
        EscapeCase{"htmlCharacters", "<a href>&amp;", R"("\u003ca href\u003e\u0026amp;")"},
        EscapeCase{"lineAndParagraphSeparators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
        EscapeCase{"slashStaysPlain", "a/b", R"("a/b")"},
        EscapeCase{"delStaysPlain", "\x7f", "\"\x7f\""},
        EscapeCase{"multibyteStaysPlain", "Grüße 日本 😀", "\"Grüße 日本 😀\""},
        EscapeCase{"invalidByte", "a\xffz", R"("a\ufffdz")"},
        EscapeCase{"onePerInvalidByte", "\xe2\x82z", R"("\ufffd\ufffdz")"},
        EscapeCase{"surrogateBytes", "\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        EscapeCase{"overlong", "\xc0\xaf", R"("\ufffd\ufffd")"},
        EscapeCase{"truncatedAtEnd", "ok\xf0\x9f\x98", R"("ok\ufffd\ufffd\ufffd")"},
        // Long runs are scanned in blocks: stops at and around block edges.
        EscapeCase{"quoteEndingTheFirstBlock", std::string(15, 'a') + "\"" + std::string(16, 'b'),
                   "\"" + std::string(15, 'a') + "\\\"" + std::string(16, 'b') + "\""},
        EscapeCase{"ampersandStartingTheSecondBlock", std::string(16, 'a') + "&b",
                   "\"" + std::string(16, 'a') + "\\u0026b\""},
        EscapeCase{"runeAcrossBlocks", std::string(15, 'a') + "\u00e9" + std::string(20, 'c'),
                   "\"" + std::string(15, 'a') + "\u00e9" + std::string(20, 'c') + "\""},
        EscapeCase{"controlDeepInALongRun", std::string(40, 'x') + "\x01" + std::string(3, 'y'),
                   "\"" + std::string(40, 'x') + "\\u0001yyy\""},
        EscapeCase{"invalidByteAfterBlocks", std::string(32, 'z') + "\xff",
                   "\"" + std::string(32, 'z') + "\\ufffd\""},
        EscapeCase{"separatorInALongRun", std::string(17, 'q') + "\u2028" + std::string(17, 'q'),
                   "\"" + std::string(17, 'q') + "\\u2028" + std::string(17, 'q') + "\""}),
    [](const auto& info) { return info.param.name; });

TEST(Writer, WritesCompactObjectsInTheOrderGiven) {
    JsonWriter writer;
    // Output has no whitespace. Keys stay in call order, not sorted, and the chained calls return
    // the writer itself.
    writer.beginObject()
        .key("z")
        .integer(-12)
        .key("a")
        .boolean(true)
        .key("list")
        .beginArray()
        .string("x")
        .null()
        .boolean(false)
        .endArray()
        .key("empty")
        .beginObject()
        .endObject()
        .endObject();
    EXPECT_EQ(writer.take(), R"({"z":-12,"a":true,"list":["x",null,false],"empty":{}})");
}

TEST(Writer, IsEmptyAfterTake) {
    JsonWriter writer;
    writer.beginArray().integer(1).endArray();
    // take hands back the text and leaves the writer empty, so the second document is "[2]" and
    // not appended after "[1]".
    EXPECT_EQ(writer.take(), "[1]");
    writer.beginArray().integer(2).endArray();
    EXPECT_EQ(writer.take(), "[2]");
}

// --- The writer's fast paths against the plain reference ---

std::string utf8(char32_t rune) {
    // The code point is encoded with no check for surrogates or values above U+10FFFF, so those
    // cases rely on the callers' ranges. For 0xE9, 0xC0|(0xE9>>6) gives 0xC3 and 0x80|(0xE9&0x3F)
    // gives 0xA9.
    std::string out;
    if (rune < 0x80) {
        out += static_cast<char>(rune);
    } else if (rune < 0x800) {
        out += static_cast<char>(0xC0 | (rune >> 6));
        out += static_cast<char>(0x80 | (rune & 0x3F));
    } else if (rune < 0x10000) {
        out += static_cast<char>(0xE0 | (rune >> 12));
        out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (rune & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (rune >> 18));
        out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (rune & 0x3F));
    }
    return out;
}

// Random text built from runs of plain ASCII, whose lengths cluster around the
// sixteen-byte blocks the writer scans, and pieces of every kind of byte the
// writer treats apart from plain text.
class TextMaker {
public:
    // A fixed seed makes every run produce the same sequence of texts.
    explicit TextMaker(std::uint64_t seed)
        : random_(seed) {}

    std::string text() {
        std::string out;
        // With zero parts and no trailing run, the text is empty, which is also tested.
        const int parts = pick(0, 4);
        for (int part = 0; part < parts; ++part) {
            out += plainRun(runLength());
            for (int piece = pick(1, 3); piece > 0; --piece)
                out += this->piece();
        }
        if (pick(0, 1) == 1)
            out += plainRun(runLength());
        return out;
    }

private:
    // Bounds are inclusive. A fresh distribution is made on each call, so random_ is the only
    // state kept.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    char byte(int low, int high) { return static_cast<char>(pick(low, high)); }

    std::size_t runLength() {
        static constexpr std::array<int, 20> nearEdges = {0,  1,  2,  14, 15, 16, 17, 18, 30, 31,
                                                          32, 33, 34, 46, 47, 48, 49, 63, 64, 65};
        // One time in four the run length is uniform over 0 to 200. Otherwise it is one of the
        // listed lengths, just around the multiples of 16.
        if (pick(0, 3) == 0)
            return static_cast<std::size_t>(pick(0, 200));
        return static_cast<std::size_t>(nearEdges[static_cast<std::size_t>(pick(0, 19))]);
    }

    // Printable ASCII that is copied as it is, DEL and "/" included.
    std::string plainRun(std::size_t length) {
        // No quote, backslash, <, > or &, so every byte here must be copied unchanged.
        static constexpr std::string_view plain = "abcXYZ019 !#$%'()*+,-./:;=?@[]^_`{|}~\x7f";
        std::string run;
        for (std::size_t i = 0; i < length; ++i)
            run += plain[static_cast<std::size_t>(pick(0, static_cast<int>(plain.size()) - 1))];
        return run;
    }

    std::string piece() {
        // The thirteen cases cover escaped ASCII, control bytes, valid two-, three- and four-byte
        // UTF-8, and many kinds of invalid sequences.
        switch (pick(0, 12)) {
        case 0: { // escaped by a backslash or as \u00XX
            static constexpr std::string_view escaped = "\"\\<>&\n\r\t";
            return std::string(1, escaped[static_cast<std::size_t>(pick(0, 7))]);
        }
        case 1: // any other control byte, NUL included
            return std::string(1, byte(0x00, 0x1F));
        case 2:
            return utf8(static_cast<char32_t>(pick(0x80, 0x7FF)));
        case 3: { // three bytes, the separators and the borders of the surrogates among them
            static constexpr std::array<char32_t, 8> edges = {0x800,  0xD7FF, 0xE000, 0xFFFD,
                                                              0xFFFF, 0x2028, 0x2029, 0xFEFF};
            if (pick(0, 2) == 0)
                return utf8(edges[static_cast<std::size_t>(pick(0, 7))]);
            // rune is uniform over 0x800 to 0xF7FF. From 0xD800 upward it is moved up by 0x800,
            // which skips the surrogates: 0xD800 becomes 0xE000 and 0xF7FF becomes 0xFFFF.
            const int rune = pick(0x800, 0xFFFF - 0x800);
            return utf8(static_cast<char32_t>(rune < 0xD800 ? rune : rune + 0x800));
        }
        case 4:
            return utf8(static_cast<char32_t>(pick(0x10000, 0x10FFFF)));
        case 5: // a lone surrogate, as CESU-8 would write one
            // A lead byte of 0xED with a second byte from 0xA0 to 0xBF would encode U+D800 to
            // U+DFFF, which UTF-8 does not allow.
            return {'\xED', byte(0xA0, 0xBF), byte(0x80, 0xBF)};
        case 6: { // overlong forms
            switch (pick(0, 2)) {
            case 0:
                // These are the two-byte C0 and C1 leads, a three-byte E0 lead followed by 0x80 to
                // 0x9F, and a four-byte F0 lead followed by 0x80 to 0x8F.
                return {byte(0xC0, 0xC1), byte(0x80, 0xBF)};
            case 1:
                return {'\xE0', byte(0x80, 0x9F), byte(0x80, 0xBF)};
            default:
                return {'\xF0', byte(0x80, 0x8F), byte(0x80, 0xBF), byte(0x80, 0xBF)};
            }
        }
        case 7: // past U+10FFFF
            return {'\xF4', byte(0x90, 0xBF), byte(0x80, 0xBF), byte(0x80, 0xBF)};
        case 8: // a lead byte no sequence has
            return std::string(1, byte(0xF5, 0xFF));
        case 9: // a continuation without a lead
            return std::string(1, byte(0x80, 0xBF));
        case 10: { // a sequence cut short
            // A code point of at least 0x800 always gives three or four bytes, so the cut keeps
            // between one byte and size minus one bytes.
            std::string cut = utf8(static_cast<char32_t>(pick(0x800, 0x10FFFF)));
            // Setting the second byte of an ED lead to 0x80 makes the prefix the start of a
            // non-surrogate character, so the only fault left is the truncation.
            if (cut.size() == 3 && cut[0] == '\xED')
                cut[1] = '\x80';
            cut.resize(static_cast<std::size_t>(pick(1, static_cast<int>(cut.size()) - 1)));
            return cut;
        }
        case 11:
            return std::string(1, byte(0x00, 0xFF));
        default: { // several random bytes
            std::string bytes;
            for (int i = pick(2, 6); i > 0; --i)
                bytes += byte(0x00, 0xFF);
            return bytes;
        }
        }
    }

    std::mt19937_64 random_;
};

std::string hex(std::string_view text) {
    // Each byte is shown as two lowercase hex digits and a space, for failure messages.
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
        out += ' ';
    }
    return out;
}

// Every way the writer writes a string: appended to a text, as a key and as a
// value; each must give the reference's bytes.
void expectReferenceOutput(std::string_view text, int& mismatches) {
    const std::string expected = referenceJsonString(text);
    // The "prefix" text checks that appendJsonString appends after existing content without
    // changing it. substr(6) removes those six characters again for the report.
    std::string appended = "prefix";
    appendJsonString(appended, text);
    JsonWriter writer;
    // The same text is written both as a key and as a value, since both must escape exactly as the
    // reference does.
    writer.beginObject().key(text).string(text).endObject();
    const std::string object = writer.take();
    const bool same =
        appended == "prefix" + expected && object == "{" + expected + ":" + expected + "}";
    // The count goes up on every mismatch, but details are printed only for the first five.
    if (!same && ++mismatches <= 5)
        ADD_FAILURE() << "input bytes: " << hex(text) << "\nexpected: " << expected
                      << "\nappended: " << appended.substr(6) << "\nobject:   " << object;
}

TEST(WriterAgainstReference, RandomTextAroundBlockEdges) {
    TextMaker maker(0x6d697265u);
    int mismatches = 0;
    // The loop stops early once a sixth mismatch is counted.
    for (int i = 0; i < 100000 && mismatches <= 5; ++i)
        expectReferenceOutput(maker.text(), mismatches);
    EXPECT_EQ(mismatches, 0);
}

// Each pair of bytes at each place around the end of the first block, where
// the scan hands over from sixteen bytes at a time to one at a time.
TEST(WriterAgainstReference, EveryPairOfBytesAtTheFirstBlockEdge) {
    int mismatches = 0;
    // The pair starts a block at 0 and 16, straddles the first edge at 15, ends the first block at
    // 14, and straddles the second edge at 30. "tail" follows, so the pair is never at the end of
    // the text.
    for (const std::size_t before : {0u, 14u, 15u, 16u, 30u}) {
        std::string text(before, 'a');
        text += "xy";
        text += "tail";
        for (int first = 0; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                // The text is reused, and only the two pair bytes change. That gives 65536 inputs
                // for each position.
                text[before] = static_cast<char>(first);
                text[before + 1] = static_cast<char>(second);
                expectReferenceOutput(text, mismatches);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(WriterAgainstReference, AgreesWithTheFixedCases) {
    // The reference is also checked against fixed expected bytes, so an error in it cannot pass
    // unseen just because the writer matches it.
    EXPECT_EQ(referenceJsonString("a\xe2\x82z"), R"("a\ufffd\ufffdz")");
    EXPECT_EQ(referenceJsonString("\xed\xa0\x80"), R"("\ufffd\ufffd\ufffd")");
    EXPECT_EQ(referenceJsonString("<\u2028>"), R"("\u003c\u2028\u003e")");
    EXPECT_EQ(referenceJsonString(std::string("\0\x7f", 2)), "\"\\u0000\x7f\"");
}

} // namespace
