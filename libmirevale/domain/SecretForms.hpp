#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mirevale::domain {

enum class LetterCase { exact, any };

// Where a secret stands in a text, in whatever form it reached there.
struct SecretSpan {
    std::size_t at = 0;
    std::size_t length = 0;
};

// Finds `secret` in `text` from `from` on as it is or in the forms a server's
// answer and our quoting of it may give it: any byte as a percent escape, any
// character as a JSON \u escape (its backslash doubled once quoted), "/" as
// "\/". A server echoes a request as it pleases; an error text quoting its
// answer must lose the secret in each of them.
std::optional<SecretSpan> findSecret(std::string_view text, std::string_view secret,
                                     std::size_t from = 0, LetterCase letters = LetterCase::exact);

} // namespace mirevale::domain
