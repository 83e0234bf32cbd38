#include "domain/Error.hpp"
#include "domain/Quote.hpp"

#include <gtest/gtest.h>
#include <string>

using namespace mirevale::domain;

namespace {

constexpr const char* email = "Alice.A@example.com";
constexpr const char* token = "ATATT3x-api/token";

struct Echo {
    const char* name;
    std::string body; // what the server answered
    LetterCase letters;
    std::string redacted; // the error text once quoted and redacted
};

class SecretForms : public ::testing::TestWithParam<Echo> {};

// The body is quoted into the error text as a failed answer's is, so a JSON
// escape reaches the redaction with its backslash doubled.
TEST_P(SecretForms, AreRemovedFromAQuotedAnswer) {
    const auto& echo = GetParam();
    const Error failure = Error("body " + quote(echo.body));
    const std::string secret = echo.letters == LetterCase::any ? email : token;
    EXPECT_EQ(redact(failure, secret, echo.letters).message(), "body " + echo.redacted);
}

INSTANTIATE_TEST_SUITE_P(
    Error, SecretForms,
    ::testing::Values(
        Echo{"emailAsTyped", "user Alice.A@example.com", LetterCase::any, R"("user ***")"},
        Echo{"emailLowerCase", "user alice.a@example.com!", LetterCase::any, R"("user ***!")"},
        Echo{"emailUpperCase", "USER ALICE.A@EXAMPLE.COM", LetterCase::any, R"("USER ***")"},
        Echo{"emailPercentEscaped", "u=alice.a%40example.com&x", LetterCase::any, R"("u=***&x")"},
        Echo{"emailEveryBytePercentEscaped",
             "%41%6c%69%63%65%2E%41%40%65%78%61%6D%70%6C%65%2e%63%6f%6d", LetterCase::any,
             R"("***")"},
        Echo{"emailJsonEscaped", R"({"u":"alice.a\u0040example.com"})", LetterCase::any,
             R"("{\"u\":\"***\"}")"},
        Echo{"emailJsonEscapedUpperHex", R"({"u":"alice.a\u0040EXAMPLE\u002Ecom"})",
             LetterCase::any, R"("{\"u\":\"***\"}")"},
        Echo{"tokenAsSent", "token ATATT3x-api/token.", LetterCase::exact, R"("token ***.")"},
        Echo{"tokenJsonEscaped", R"({"t":"ATATT3x\u002dapi\/token"})", LetterCase::exact,
             R"("{\"t\":\"***\"}")"},
        Echo{"tokenPercentEscaped", "t=ATATT3x-api%2Ftoken", LetterCase::exact, R"("t=***")"},
        Echo{"tokenTwiceInOneText", "ATATT3x-api/token ATATT3x%2Dapi/token", LetterCase::exact,
             R"("*** ***")"},
        // A token's letters are its own: another case is another text.
        Echo{"tokenInOtherCaseStays", "ATATT3X-API/TOKEN", LetterCase::exact,
             R"("ATATT3X-API/TOKEN")"},
        Echo{"nearMissStays", "ATATT3x-api/toke", LetterCase::exact, R"("ATATT3x-api/toke")"},
        Echo{"brokenEscapeStays", R"(ATATT3x\u002api/token)", LetterCase::exact,
             R"("ATATT3x\\u002api/token")"}),
    [](const auto& info) { return info.param.name; });

TEST(SecretForms, KeepTheCodeAndAccountOfTheError) {
    const Error failure = Error::forAccount(
        "ACC", wrapFront(ErrUnexpectedResponse(), quote("for ALICE.A%40EXAMPLE.COM")));
    const Error redacted = redact(failure, email, LetterCase::any);
    EXPECT_EQ(redacted.message(), R"(unexpected response: "for ***")");
    EXPECT_EQ(redacted.code(), CodeUnexpectedResponse);
    EXPECT_EQ(redacted.accountID(), "ACC");
}

TEST(SecretForms, ANonAsciiSecretIsFoundInItsEscapes) {
    const std::string secret = "pässwörd";
    const Error failure = Error("a p\\u00e4ssw%C3%B6rd b pässwörd");
    EXPECT_EQ(redact(failure, secret).message(), "a *** b ***");
}

} // namespace
