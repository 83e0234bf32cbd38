#pragma once

#include <string>

namespace mirevale::domain {

struct MergeRequest {
    std::string ID;
    std::string AccountID;
    std::string Name;
    std::string URL;
    std::string RepositoryName;
    bool IsOwner = false;

    bool operator==(const MergeRequest&) const = default;
};

} // namespace mirevale::domain
