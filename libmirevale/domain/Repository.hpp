#pragma once

#include <string>

namespace mirevale::domain {

struct Repository {
    std::string ID;
    std::string AccountID;
    std::string Name;
    std::string URL;

    bool operator==(const Repository&) const = default;
};

} // namespace mirevale::domain
