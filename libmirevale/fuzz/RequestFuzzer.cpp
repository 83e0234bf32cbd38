// Feeds arbitrary bytes to the request reader and the answer writer through the
// list and account handlers. The client table is empty, so every account fails
// locally and nothing is ever sent anywhere.
#include "account/Handler.hpp"
#include "json/MallocText.hpp"
#include "repositories/Handler.hpp"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

void requireOneJsonObject(const std::string& answer) {
    const auto parsed = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("errors"))
        std::abort();
}

// The list answer comes as a NUL-terminated block for the C caller.
void requireOneJsonObject(const mirevale::json::MallocText& answer) {
    if (!answer)
        std::abort();
    requireOneJsonObject(std::string(answer.get()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mirevale::git::BatchClient batchClient{{}};
    static const mirevale::repositories::Handler repositories{batchClient};
    static const mirevale::account::Handler account{batchClient};
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    requireOneJsonObject(repositories.Get(request));
    requireOneJsonObject(account.Get(request));
    return 0;
}
