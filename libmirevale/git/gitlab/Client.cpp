#include "git/gitlab/Client.hpp"

#include <utility>

namespace mirevale::git::gitlab {

Client::Client(std::shared_ptr<const HttpClient> client)
    : graphql_(std::move(client)) {}

} // namespace mirevale::git::gitlab
