// Feeds arbitrary bytes to the GraphQL answer reader with a typed reader of
// "data" shaped like a paged listing.
#include "git/GraphQLClient.hpp"

#include <cstdint>
#include <string_view>

namespace {

using mirevale::bridge::Json;
using mirevale::domain::Status;
namespace bridge = mirevale::bridge;

Status readNode(const Json& node) {
    return bridge::readObject(node, "nodes", [](std::string_view key, const Json& value) -> Status {
        std::string text;
        bool flag = false;
        if (bridge::keyMatches(key, "id") || bridge::keyMatches(key, "url"))
            return bridge::readString(value, "id", text);
        if (bridge::keyMatches(key, "viewerDidAuthor"))
            return bridge::readBool(value, "viewerDidAuthor", flag);
        return {};
    });
}

Status readData(const Json& data) {
    return bridge::readObject(data, "data", [](std::string_view key, const Json& value) -> Status {
        if (bridge::keyMatches(key, "nodes"))
            return bridge::readArray(value, "nodes", readNode);
        if (bridge::keyMatches(key, "totalCount")) {
            std::int64_t count = 0;
            return bridge::readInt(value, "totalCount", count);
        }
        return {};
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)mirevale::git::parseGraphQLBody(body, readData);
    return 0;
}
