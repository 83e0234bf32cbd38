// Feeds arbitrary bytes to the request reader and the answer writer through the
// list and account handlers. The client table is empty, so every account fails
// locally and nothing is ever sent anywhere. The same bytes, written as a JSON
// string, must come out exactly as the plain reference writes them.
#include "JsonStringReference.hpp"
#include "account/Handler.hpp"
#include "json/JsonWriter.hpp"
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

// The writer's fast paths against the reference, as a key and as a value.
void requireReferenceString(std::string_view text) {
    const std::string expected = mirevale::testing::referenceJsonString(text);
    std::string appended;
    mirevale::json::appendJsonString(appended, text);
    mirevale::json::JsonWriter writer;
    writer.beginObject().key(text).string(text).endObject();
    if (appended != expected || writer.take() != "{" + expected + ":" + expected + "}")
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mirevale::git::BatchClient batchClient{{}};
    static const mirevale::repositories::Handler repositories{batchClient};
    static const mirevale::account::Handler account{batchClient};
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    requireOneJsonObject(repositories.Get(request));
    requireOneJsonObject(account.Get(request));
    requireReferenceString(request);
    return 0;
}
