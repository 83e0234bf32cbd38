#include "account/Handler.hpp"
#include "bridge/Response.hpp"
#include "domain/NoDestructor.hpp"
#include "git/bitbucket/Client.hpp"
#include "git/github/Client.hpp"
#include "git/gitlab/Client.hpp"
#include "json/MallocText.hpp"
#include "mergerequests/Handler.hpp"
#include "mirevale/libmirevale.h"
#include "repositories/Handler.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

namespace mirevale {
namespace {

// Everything the calls share, built once and only read afterwards.
struct Library {
    git::BatchClient batchClient{makeClientTable()};
    repositories::Handler repositoriesHandler{batchClient};
    mergerequests::Handler mergeRequestsHandler{batchClient};
    account::Handler accountHandler{batchClient};

    static git::BatchClient::ClientTable makeClientTable() {
        git::BatchClient::ClientTable clients;
        clients.emplace(domain::ProviderGitHub,
                        std::make_shared<git::github::Client>(
                            std::make_shared<git::HttpClient>(std::chrono::seconds(10))));
        clients.emplace(domain::ProviderGitLab,
                        std::make_shared<git::gitlab::Client>(
                            std::make_shared<git::HttpClient>(std::chrono::seconds(10))));
        clients.emplace(domain::ProviderBitbucket,
                        std::make_shared<git::bitbucket::Client>(
                            std::make_shared<git::HttpClient>(std::chrono::seconds(30))));
        return clients;
    }
};

Library& library() {
    // Built on first use; the language guarantees one construction even when
    // several threads arrive at once, and every caller waits for it.
    static domain::NoDestructor<Library> instance;
    return *instance;
}

char* copyToMalloc(const std::string& text) {
    return json::copyToMallocText(text).release();
}

char* copyToMalloc(json::MallocText text) {
    return text.release();
}

// No exception may cross into C: whatever escapes becomes an error answer.
template <class Handle> char* answer(const char* request, Handle handle) {
    try {
        const std::string copied = request ? std::string(request) : std::string();
        return copyToMalloc(handle(library(), std::string_view(copied)));
    } catch (const std::exception& failure) {
        try {
            return copyToMalloc(bridge::BuildErrorResponse(domain::Error(failure.what())));
        } catch (...) {
        }
    } catch (...) {
    }
    static constexpr char fallback[] =
        R"({"errors":[{"message":"internal error","code":0,"accountID":""}]})";
    auto* block = static_cast<char*>(std::malloc(sizeof fallback));
    if (block)
        std::memcpy(block, fallback, sizeof fallback);
    return block;
}

// The caller's question as the batch client asks it; none without a function.
git::BatchClient::Stop stopOf(MirevaleShouldStop shouldStop, void* context) {
    if (!shouldStop)
        return {};
    return std::make_shared<const git::CallStop>(
        [shouldStop, context] { return shouldStop(context) != 0; });
}

} // namespace
} // namespace mirevale

extern "C" char* getAccount(char* request) {
    return mirevale::answer(request, [](mirevale::Library& lib, std::string_view text) {
        return lib.accountHandler.Get(text);
    });
}

extern "C" char* getRepositories(char* request) {
    return getRepositoriesUnlessStopped(request, nullptr, nullptr);
}

extern "C" char* getMergeRequests(char* request) {
    return getMergeRequestsUnlessStopped(request, nullptr, nullptr);
}

extern "C" char* getRepositoriesUnlessStopped(char* request, MirevaleShouldStop shouldStop,
                                              void* context) {
    return mirevale::answer(request, [&](mirevale::Library& lib, std::string_view text) {
        return lib.repositoriesHandler.Get(text, mirevale::stopOf(shouldStop, context));
    });
}

extern "C" char* getMergeRequestsUnlessStopped(char* request, MirevaleShouldStop shouldStop,
                                               void* context) {
    return mirevale::answer(request, [&](mirevale::Library& lib, std::string_view text) {
        return lib.mergeRequestsHandler.Get(text, mirevale::stopOf(shouldStop, context));
    });
}
