#pragma once

#include "git/BatchClient.hpp"

#include <string>
#include <string_view>

namespace mirevale::account {

// The account check: reads {"account": {...}} and answers with the account as
// its provider confirms it, or with the one error that prevented it.
class Handler {
public:
    explicit Handler(const git::BatchClient& client)
        : client(client) {}

    std::string Get(std::string_view request) const;

    const git::BatchClient& client;

private:
    domain::Expected<domain::Account> parseRequest(std::string_view request) const;
    std::string buildResponse(const domain::Account& account) const;
};

} // namespace mirevale::account
