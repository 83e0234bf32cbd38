#pragma once

#include "bridge/ListHandler.hpp"

namespace mirevale::repositories {

class Handler : public bridge::ListHandler<domain::Repository> {
public:
    explicit Handler(const git::BatchClient& client)
        : ListHandler(client, &git::BatchClient::FetchRepositories<json::TextBuffer>,
                      "repositories", &bridge::writeRepository) {}
};

} // namespace mirevale::repositories
