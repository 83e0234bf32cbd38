#include "domain/Quote.hpp"

#include <gtest/gtest.h>

using mirevale::domain::quote;

namespace {

TEST(Quote, WritesEveryKindOfCharacterByTheRule) {
    const std::pair<std::string, std::string> cases[] = {
        {"github", R"("github")"},
        {"", R"("")"},
        {"Git\"Hub\\", R"("Git\"Hub\\")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
        {"\xff", R"("\xff")"},
        {"\xe2\x82", R"("\xe2\x82")"},
        {"Grüße ☃ 😀", "\"Grüße ☃ 😀\""},
        {"\u00a0", R"("\u00a0")"},         // no-break space is not the plain space
        {"\u200b", R"("\u200b")"},         // format character
        {"\U000e0001", R"("\U000e0001")"}, // language tag, above U+FFFF
        {"<html>", R"("<html>")"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(quote(input), expected) << expected;
}

} // namespace
