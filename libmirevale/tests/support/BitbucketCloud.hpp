#pragma once

#include "LoopbackServer.hpp"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mirevale::testing {

// Plays Bitbucket Cloud's REST API 2.0 as it answers since April 2026: the
// endpoints across workspaces are gone (410, "CHANGE-2770 - Functionality has
// been deprecated"), the user's workspaces are listed page by page, and every
// other path and query is answered exactly as a test sets it, or with 404.
class BitbucketCloud {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    using BeforeAnswer = std::function<void(const httplib::Request&)>;

    // The query of the first page of the user's workspace listing.
    static constexpr const char* WorkspacesQuery =
        "fields=values.workspace.slug%2Cnext&pagelen=100";
    // What Bitbucket Cloud answers, with 410, for an endpoint it removed.
    static constexpr const char* RemovedAnswer =
        R"({"type":"error","error":{"message":"CHANGE-2770 - Functionality has been deprecated",)"
        R"("detail":"Please read the changelog entry for more details.","data":)"
        R"({"announcement_url":"https://developer.atlassian.com/cloud/bitbucket/changelog#CHANGE-2770"}}})";

    BitbucketCloud();

    void answer(const std::string& target, std::string body, int status = 200);
    // Every request without exactly this "Authorization" value gets 401.
    void accept(std::string authorization);
    // The user's workspaces, `perPage` to a page of the listing, the pages
    // chained by absolute "next" addresses.
    void workspaces(const std::vector<std::string>& slugs, std::size_t perPage = 2);
    // Runs before each answer, outside the server's lock: a test's gate.
    void beforeEachAnswer(BeforeAnswer hook);

    // The server's address with `path`: "http://127.0.0.1:<port>/2.0".
    std::string url(const std::string& path = "/2.0") const;
    std::vector<std::string> targets() const;
    // The requests that went to an endpoint Bitbucket removed.
    std::vector<std::string> removedTargets() const;

    // A page of a listing: its values (JSON objects joined by commas) and the
    // next page's address, if any.
    static std::string page(const std::string& values, const std::string& next = "");

    LoopbackServer server;

private:
    static bool isRemoved(const std::string& path);

    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::string authorization_;
    BeforeAnswer beforeAnswer_;
};

} // namespace mirevale::testing
