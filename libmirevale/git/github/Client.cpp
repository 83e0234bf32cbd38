#include "git/github/Client.hpp"

#include <algorithm>
#include <utility>

namespace mirevale::git::github {

Client::Client(std::shared_ptr<const HttpClient> client)
    : graphql_(std::move(client)) {}

std::size_t reservedRoom(std::int64_t totalCount) {
    if (totalCount <= 0)
        return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(totalCount), MaxReservedItems));
}

} // namespace mirevale::git::github
