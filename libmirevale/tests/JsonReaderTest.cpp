/*
 * Checks readJson and keyMatches. Each text is read, and the resulting tree is turned into a
 * compact description by describe, or the failure becomes its message text. That result is
 * compared with an expected string. Readable texts must give the same tree in both input modes,
 * when read as a view with misleading bytes after its end, and when a NUL byte follows the value.
 * Unreadable texts must fail with an exact message and byte offset. FirstValue mode must stop
 * after the first value, and keyMatches must fold only ASCII letter case.
 */
#include "json/JsonReader.hpp"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

using mirevale::json::Json;
using mirevale::json::JsonInput;
using mirevale::json::keyMatches;
using mirevale::json::readJson;

namespace {

// A compact description of a tree: keys in order, repeated ones included, and
// strings as their raw bytes.
void describe(const Json& value, std::string& out) {
    // Types are tested one after another, and anything not matched before the final branch is
    // described as an object.
    if (value.is_null()) {
        out += "null";
    } else if (value.is_boolean()) {
        out += value.boolean() ? "true" : "false";
    } else if (value.is_string()) {
        out += '"';
        out += value.string();
        out += '"';
    } else if (value.is_number_unsigned()) {
        out += std::to_string(value.uint64());
    } else if (value.is_number_integer()) {
        out += std::to_string(value.int64());
    } else if (value.is_number_float()) {
        // "%.17g" gives enough digits to tell any two doubles apart. The "d" prefix keeps floats
        // apart from integers, so "1.5" becomes "d1.5" while "12" stays "12".
        char number[32];
        std::snprintf(number, sizeof number, "%.17g", value.raw()->GetDouble());
        out += "d";
        out += number;
    } else if (value.is_array()) {
        out += '[';
        const char* separator = "";
        for (const auto& element : value.raw()->GetArray()) {
            out += separator;
            describe(Json(element), out);
            separator = ",";
        }
        out += ']';
    } else {
        out += '{';
        const char* separator = "";
        // Members are listed in the order the tree holds them, repeats included, which
        // keysInOrderWithRepeats relies on.
        for (const auto& member : value.raw()->GetObject()) {
            out += separator;
            // Keys go through describe, so they come out quoted and byte for byte, the same as
            // string values.
            describe(Json(member.name), out);
            out += ':';
            describe(Json(member.value), out);
            separator = ",";
        }
        out += '}';
    }
}

// The tree's description, or the error's text.
std::string read(std::string_view text, JsonInput input) {
    // The result tests false on failure, and its error carries the message that the unreadable
    // cases compare against.
    auto document = readJson(text, input);
    if (!document)
        return "error: " + document.error().message();
    std::string out;
    describe(*document, out);
    return out;
}

// The same text as a view into a larger buffer, followed by bytes that would
// change the reading if the reader looked past the view's end.
std::string readAsView(const std::string& text, JsonInput input) {
    // Each trailing byte would change the result if it were read: a digit extends a number, a
    // quote ends a string, a bracket or brace closes a container, and a backslash with u starts an
    // escape. The substring keeps only the original length, so the view does not end at the
    // buffer's end.
    const std::string buffer = text + "1\"]}\\u";
    return read(std::string_view(buffer).substr(0, text.size()), input);
}

struct ReadableCase {
    const char* name;
    std::string text;
    std::string tree;
};

class ReadableJson : public testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableJson, ReadsTheTree) {
    // For a complete text, WholeText and FirstValue must give the same tree.
    EXPECT_EQ(read(GetParam().text, JsonInput::WholeText), GetParam().tree);
    EXPECT_EQ(read(GetParam().text, JsonInput::FirstValue), GetParam().tree);
}

TEST_P(ReadableJson, ReadsAViewOnlyToItsEnd) {
    EXPECT_EQ(readAsView(GetParam().text, JsonInput::WholeText), GetParam().tree);
}

// A NUL byte anywhere in the text takes another way through the reader; the
// first value before it reads the same.
TEST_P(ReadableJson, ReadsTheSameBeforeANulByte) {
    // The two-argument constructor is needed to keep the NUL, because the literal alone would stop
    // at it. Only FirstValue is used, since in WholeText a NUL after the value is a fault (see
    // nulAfterTheValue).
    const std::string text = GetParam().text + std::string("\0]", 2);
    EXPECT_EQ(read(text, JsonInput::FirstValue), GetParam().tree);
}

// The replacement character's UTF-8 bytes. One copy is expected for each byte that is not valid
// UTF-8.
const std::string replacement = "\xEF\xBF\xBD";

// "-0" reads as the integer 0, not as a float. In invalidUtf8InAString, both the 0xff byte and the
// 0xc3 lead byte cut off by the quote become one replacement each. The overlong and
// encoded-surrogate forms give one replacement per byte: two and three. An escaped NUL stays
// inside the string. Exactly 256 nested arrays are still read.
INSTANTIATE_TEST_SUITE_P(
    Reader, ReadableJson,
    testing::Values(
        ReadableCase{"objectAndArray", R"({"a":[1,{"b":null}],"c":{}})",
                     R"({"a":[1,{"b":null}],"c":{}})"},
        ReadableCase{"numberAtTheEnd", "12", "12"}, ReadableCase{"negativeZero", "-0", "0"},
        ReadableCase{"fraction", "1.5", "d1.5"},
        ReadableCase{"largestUnsigned", "18446744073709551615", "18446744073709551615"},
        ReadableCase{"smallestSigned", "-9223372036854775808", "-9223372036854775808"},
        ReadableCase{"string", R"("x")", R"("x")"}, ReadableCase{"literal", "true", "true"},
        ReadableCase{"whiteSpaceAround", " \n\t{ \"a\" : [ 1 , 2 ] }\r\n ", R"({"a":[1,2]})"},
        ReadableCase{"keysInOrderWithRepeats", R"({"b":1,"a":2,"B":3,"b":4})",
                     R"({"b":1,"a":2,"B":3,"b":4})"},
        ReadableCase{"simpleEscapes", R"("a\"b\\c\/d\b\f\n\r\t")", "\"a\"b\\c/d\b\f\n\r\t\""},
        ReadableCase{"unicodeEscapes", R"("\u0041\u00e9\u20AC")", "\"A\xC3\xA9\xE2\x82\xAC\""},
        ReadableCase{"surrogatePair", R"("\ud83d\ude00")", "\"\xF0\x9F\x98\x80\""},
        ReadableCase{"surrogatePairInAKey", R"({"\uD83D\uDE00":1})", "{\"\xF0\x9F\x98\x80\":1}"},
        ReadableCase{"escapedControlBytes", R"("\u001a\u001c\u001f\u0001")",
                     "\"\x1a\x1c\x1f\x01\""},
        ReadableCase{"escapedNul", R"("a\u0000b")", std::string("\"a\0b\"", 5)},
        ReadableCase{
            "longStringsWithEscapes",
            R"(["0123456789abcdefghij\n0123456789abcdefghijklmnop\"qrstuvwxyz0123456789",)"
            R"("\u00e90123456789abcdefghijklmnopqrstuvwxyz\\0123456789abcdefghijklmnopqrstuvwxyz"])",
            "[\"0123456789abcdefghij\n0123456789abcdefghijklmnop\"qrstuvwxyz0123456789\","
            "\"\xC3\xA9"
            "0123456789abcdefghijklmnopqrstuvwxyz\\0123456789abcdefghijklmnopqrstuvwxyz\"]"},
        ReadableCase{"plainUtf8",
                     "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 0123456789abcdef\xC3\xA9\"",
                     "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 0123456789abcdef\xC3\xA9\""},
        ReadableCase{"invalidUtf8InAString",
                     "\"v\xff"
                     "0123456789abcdefghij\xc3\"",
                     "\"v" + replacement + "0123456789abcdefghij" + replacement + "\""},
        ReadableCase{"invalidUtf8InAKey", "{\"k\xfe\":\"v\"}", "{\"k" + replacement + "\":\"v\"}"},
        ReadableCase{"overlongForm", "\"\xc0\xaf\"", "\"" + replacement + replacement + "\""},
        ReadableCase{"encodedSurrogate", "\"\xed\xa0\x80\"",
                     "\"" + replacement + replacement + replacement + "\""},
        ReadableCase{"nestingAtTheLimit", std::string(256, '[') + std::string(256, ']'),
                     std::string(256, '[') + std::string(256, ']')}),
    [](const auto& info) { return info.param.name; });

struct UnreadableCase {
    const char* name;
    std::string text;
    std::string message;
};

class UnreadableJson : public testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableJson, FailsWithTheFaultAndItsOffset) {
    // Every reader failure message starts with "json: ", and the test adds "error: " in front of
    // it.
    EXPECT_EQ(read(GetParam().text, JsonInput::WholeText), "error: json: " + GetParam().message);
}

TEST_P(UnreadableJson, FailsTheSameAsAView) {
    EXPECT_EQ(readAsView(GetParam().text, JsonInput::WholeText),
              "error: json: " + GetParam().message);
}

const std::string endOfInput = "unexpected end of input";

// Offsets are one past the byte at fault. For "[1,]" the "]" sits at index 3, so the message says
// 4.
std::string at(int offset) {
    return "syntax error at byte offset " + std::to_string(offset);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, UnreadableJson,
    testing::Values(
        UnreadableCase{"empty", "", endOfInput},
        UnreadableCase{"onlyWhiteSpace", " \n ", endOfInput},
        UnreadableCase{"endAfterAColon", R"({"a":)", endOfInput},
        UnreadableCase{"endInAString", R"("abc)", endOfInput},
        UnreadableCase{"endInALongString", R"("0123456789abcdefghijklmnopqrstuvwxyz)", endOfInput},
        UnreadableCase{"endInAnEscape", R"("\u12)", endOfInput},
        UnreadableCase{"endAfterABackslash", R"("ab\)", endOfInput},
        UnreadableCase{"endInAnArray", "[1,2", endOfInput},
        UnreadableCase{"endInALiteral", "tru", endOfInput},
        UnreadableCase{"endAfterANumber", "[12", endOfInput},
        UnreadableCase{"textAfterTheValue", R"({"a":1}x)", at(8)},
        UnreadableCase{"secondValue", "[1] [2]", at(5)},
        UnreadableCase{"loneLowSurrogate", R"({"a":"\udc00"})", at(13)},
        UnreadableCase{"loneLowSurrogateAtTheTop", R"("\uDFFF")", at(8)},
        UnreadableCase{"loneLowSurrogateInAKey", R"({"ok":1,"\udc00x":2})", at(17)},
        UnreadableCase{"loneLowSurrogateLate",
                       R"(["0123456789abcdefghij","0123456789abcdefghij\udcff"])", at(52)},
        UnreadableCase{"loneHighSurrogate", R"("\ud800")", at(2)},
        UnreadableCase{"highSurrogateThenText", R"("\ud800x")", at(2)},
        UnreadableCase{"twoHighSurrogates", R"("\ud800\ud800")", at(2)},
        UnreadableCase{"controlByte01", "\"a\x01\"", at(3)},
        UnreadableCase{"controlByte1A", "\"a\x1a\"", at(3)},
        UnreadableCase{"controlByte1CInAKey", "{\"k\x1c\":1}", at(4)},
        UnreadableCase{"controlByte1FLate", "\"0123456789abcdefghijklmnopqrstuvwxyz\x1f\"", at(38)},
        UnreadableCase{"newLineInAString", "\"a\nb\"", at(3)},
        UnreadableCase{"unknownEscape", R"("\x")", at(2)},
        UnreadableCase{"numberTooLarge", "1e400", at(1)},
        UnreadableCase{"trailingComma", "[1,]", at(4)}, UnreadableCase{"leadingZero", "01", at(2)},
        UnreadableCase{"missingName", "{,}", at(2)},
        UnreadableCase{"nulInAString", std::string("\"a\0b\"", 5), at(3)},
        UnreadableCase{"nulAfterTheValue", std::string("[1]\0", 4), at(4)},
        // Offsets count in the text as read, each invalid byte being three.
        UnreadableCase{"invalidUtf8ThenFault", "\"\xff\"x", at(6)},
        UnreadableCase{"truncatedSequenceAfterTheValue", "[\"x\"]\xe2\x82", at(6)},
        UnreadableCase{"nestingPastTheLimit", std::string(257, '[') + std::string(257, ']'),
                       "nesting deeper than 256 levels"}),
    [](const auto& info) { return info.param.name; });

struct FirstValueCase {
    const char* name;
    std::string text;
    std::string tree;
};

class FirstValueOnly : public testing::TestWithParam<FirstValueCase> {};

TEST_P(FirstValueOnly, ReadsTheFirstValueAndNothingAfter) {
    // The view form also checks that FirstValue does not look past the view's end.
    EXPECT_EQ(read(GetParam().text, JsonInput::FirstValue), GetParam().tree);
    EXPECT_EQ(readAsView(GetParam().text, JsonInput::FirstValue), GetParam().tree);
}

// "01" reads as 0 and stops before the 1. A NUL or junk after the value is ignored. An invalid
// byte inside the string is still replaced before reading stops. A fault inside the first value,
// such as "[1,]", still fails at the same offset as in WholeText.
INSTANTIATE_TEST_SUITE_P(
    Reader, FirstValueOnly,
    testing::Values(FirstValueCase{"textAfter", R"({"a":1}x)", R"({"a":1})"},
                    FirstValueCase{"secondValue", "[1] [2]", "[1]"},
                    FirstValueCase{"leadingZero", "01", "0"},
                    FirstValueCase{"nulAfter", std::string("[1]\0junk", 8), "[1]"},
                    FirstValueCase{"faultAfter", "\"\xff\"x", "\"" + replacement + "\""},
                    FirstValueCase{"stillFaultyWithin", "[1,]", "error: json: " + at(4)}),
    [](const auto& info) { return info.param.name; });

struct KeyCase {
    const char* name;
    std::string_view key;
    std::string_view field;
    bool matches;
};

class KeyMatching : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyMatching, IgnoresOnlyLetterCase) {
    // The expected value is exactly keyMatches's boolean, with no other processing.
    EXPECT_EQ(keyMatches(GetParam().key, GetParam().field), GetParam().matches);
}

// Only ASCII letters fold. "_" and DEL differ by 0x20, just as the two cases of a letter do, yet
// they do not match. É and é differ in their second byte and do not match. A difference in length
// never matches, and two empty keys do.
INSTANTIATE_TEST_SUITE_P(
    Reader, KeyMatching,
    testing::Values(KeyCase{"same", "nameWithOwner", "nameWithOwner", true},
                    KeyCase{"otherCase", "NAMEwithowner", "nameWithOwner", true},
                    KeyCase{"otherLetter", "nameWithOwnes", "nameWithOwner", false},
                    KeyCase{"longer", "urls", "url", false}, KeyCase{"empty", "", "", true},
                    KeyCase{"notLettersFolded", "a_b",
                            "a\x7f"
                            "b",
                            false},
                    KeyCase{"nonAsciiExact", "\xC3\xA9", "\xC3\xA9", true},
                    KeyCase{"nonAsciiNotFolded", "\xC3\x89", "\xC3\xA9", false}),
    [](const auto& info) { return info.param.name; });

} // namespace
