#include "domain/Error.hpp"

#include <string_view>

namespace mirevale::domain {

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message)})) {}

Error Error::coded(std::string message, int code) {
    return Error(std::make_shared<const Node>(Node{.message = std::move(message), .code = code}));
}

Error Error::wrapping(std::string message, Error cause) {
    return Error(std::make_shared<const Node>(
        Node{.message = std::move(message), .causes = {std::move(cause)}}));
}

Error Error::forAccount(std::string accountID, Error cause) {
    std::string text = cause.message();
    return Error(std::make_shared<const Node>(Node{.message = std::move(text),
                                                   .hasAccount = true,
                                                   .accountID = std::move(accountID),
                                                   .causes = {std::move(cause)}}));
}

Error Error::joined(std::vector<Error> members) {
    std::string text;
    for (const auto& member : members) {
        if (!text.empty())
            text += '\n';
        text += member.message();
    }
    return Error(std::make_shared<const Node>(
        Node{.message = std::move(text), .joined = true, .causes = std::move(members)}));
}

Error Error::leavingItems(Error cause) {
    std::string text = cause.message();
    return Error(std::make_shared<const Node>(
        Node{.message = std::move(text), .itemsStand = true, .causes = {std::move(cause)}}));
}

bool Error::itemsStand() const {
    return findFirst([](const Node& n) { return n.itemsStand; }) != nullptr;
}

const Error::Node* Error::findFirst(bool (*match)(const Node&)) const {
    // Iterative depth-first walk: chains built from provider answers stay shallow,
    // but a walk must never depend on the stack for that.
    std::vector<const Node*> pending{node_.get()};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (match(*node))
            return node;
        for (auto it = node->causes.rbegin(); it != node->causes.rend(); ++it)
            pending.push_back(it->node_.get());
    }
    return nullptr;
}

int Error::code() const {
    const Node* node = findFirst([](const Node& n) { return n.code != 0; });
    return node ? node->code : 0;
}

std::string Error::accountID() const {
    const Node* node = findFirst([](const Node& n) { return n.hasAccount; });
    return node ? node->accountID : std::string();
}

Error wrapFront(const Error& cause, std::string_view rest) {
    return Error::wrapping(cause.message() + ": " + std::string(rest), cause);
}

Error withContext(std::string_view context, const Error& cause) {
    return Error::wrapping(std::string(context) + ": " + cause.message(), cause);
}

Error redact(const Error& error, std::string_view secret, LetterCase letters) {
    const std::string& message = error.message();
    auto found = findSecret(message, secret, 0, letters);
    if (!found)
        return error;
    std::string text;
    text.reserve(message.size());
    std::size_t copied = 0;
    for (; found; found = findSecret(message, secret, copied, letters)) {
        text.append(message, copied, found->at - copied).append("***");
        copied = found->at + found->length;
    }
    text.append(message, copied);
    return Error::wrapping(std::move(text), error);
}

Error ErrUnauthorized() {
    return Error::coded("unauthorized", CodeUnauthorized);
}
Error ErrUnexpectedResponse() {
    return Error::coded("unexpected response", CodeUnexpectedResponse);
}
Error ErrInvalidURL() {
    return Error::coded("invalid url", CodeInvalidURL);
}

} // namespace mirevale::domain
