#pragma once

#include "domain/SecretForms.hpp"

#include <memory>
#include <string>
#include <vector>

namespace mirevale::domain {

// An error value: a text and the causes it wraps. Codes and the account an
// error concerns are found by walking the chain, so context can be added in
// front of a cause without losing either.
class Error {
public:
    explicit Error(std::string message);

    // A coded error; the code survives any amount of wrapping.
    static Error coded(std::string message, int code);
    // `message` is the whole text, context and cause's text together.
    static Error wrapping(std::string message, Error cause);
    // The cause tagged with the account it concerns; the text is the cause's.
    static Error forAccount(std::string accountID, Error cause);
    // Several errors as one; each member keeps its own chain.
    static Error joined(std::vector<Error> members);
    // A listing that ended without all it lists, with what it did list
    // standing beside the error; the text is the cause's.
    static Error leavingItems(Error cause);

    const std::string& message() const { return node_->message; }
    // The first code found depth first along the chain, else 0.
    int code() const;
    // The first account tag found depth first along the chain, else empty.
    std::string accountID() const;
    bool isJoined() const { return node_->joined; }
    // Whether the listing that failed so still gives its items; a caller that
    // does not ask drops them, as for any failure.
    bool itemsStand() const;
    const std::vector<Error>& causes() const { return node_->causes; }

private:
    struct Node {
        std::string message;
        int code = 0;
        bool hasAccount = false;
        std::string accountID;
        bool joined = false;
        bool itemsStand = false;
        std::vector<Error> causes;
    };
    explicit Error(std::shared_ptr<const Node> node)
        : node_(std::move(node)) {}
    const Node* findFirst(bool (*match)(const Node&)) const;

    std::shared_ptr<const Node> node_;
};

// "%w: <context>" style: the cause's text, ": " and more.
Error wrapFront(const Error& cause, std::string_view rest);
// "<context>: %w" style: the context, ": " and the cause's text.
Error withContext(std::string_view context, const Error& cause);

// The error with every occurrence of `secret` in its text, in any of the forms
// findSecret knows, written "***"; code and account stay reachable through the
// original.
Error redact(const Error& error, std::string_view secret, LetterCase letters = LetterCase::exact);

inline constexpr int CodeUnauthorized = 101;
inline constexpr int CodeUnexpectedResponse = 102;
inline constexpr int CodeInvalidURL = 103;

Error ErrUnauthorized();
Error ErrUnexpectedResponse();
Error ErrInvalidURL();

} // namespace mirevale::domain
