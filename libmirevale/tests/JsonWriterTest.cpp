#include "json/JsonWriter.hpp"

#include <gtest/gtest.h>

using mirevale::json::appendJsonString;
using mirevale::json::JsonWriter;

namespace {

std::string written(std::string_view text) {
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
    EXPECT_EQ(writer.take(), "[1]");
    writer.beginArray().integer(2).endArray();
    EXPECT_EQ(writer.take(), "[2]");
}

} // namespace
