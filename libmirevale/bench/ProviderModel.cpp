#include "ProviderModel.hpp"

#include "git/bitbucket/Client.hpp"

#include <algorithm>
#include <charconv>

namespace mirevale::bench {
namespace {

constexpr std::string_view CurrentUser = "gid://gitlab/User/7";
constexpr std::string_view OtherUser = "gid://gitlab/User/8";

// Reads the page number from a cursor "c<n>" or a parameter "page=<n>"; 0 if absent.
int number(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return std::max(value, 0);
}

// The page a GraphQL listing asks for: its "afterCursor" variable.
int cursorPage(std::string_view body) {
    constexpr std::string_view key = "\"afterCursor\":\"c";
    const auto at = body.find(key);
    return at == std::string_view::npos ? 0 : number(body.substr(at + key.size()));
}

std::string_view parameter(std::string_view query, std::string_view name) {
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const auto pair = query.substr(start, end - start);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        start = end + 1;
    }
    return {};
}

void pageInfo(std::string& out, int page, int pages) {
    const bool more = page + 1 < pages;
    out += "],\"pageInfo\":{\"endCursor\":";
    out += more ? "\"c" + std::to_string(page + 1) + "\"" : std::string("null");
    out += ",\"hasNextPage\":";
    out += more ? "true" : "false";
    out += "}";
}

void gitLabMergeRequest(std::string& out, int id, bool authored) {
    const auto n = std::to_string(id);
    out += "{\"id\":\"gid://gitlab/MergeRequest/" + n +
           "\",\"title\":\"Tidy the build scripts, part " + n +
           "\",\"webUrl\":\"https://gitlab.example/group/project/-/merge_requests/" + n +
           "\",\"project\":{\"nameWithNamespace\":\"Group / Project " + n +
           "\"},\"author\":{\"id\":\"";
    out += authored ? CurrentUser : OtherUser;
    out += "\"}}";
}

// The GitLab merge-request lists: `size` authored, a quarter of that assigned
// (half of those also authored) and a quarter awaiting review (all of those
// also assigned or new), so that the merge has work to do.
struct GitLabLists {
    int authored;
    int assignedFirst;
    int quarter;
};

GitLabLists gitLabLists(int size) {
    const int quarter = size / 4;
    return {size, size - quarter / 2, quarter};
}

} // namespace

std::string_view providerKey(Provider provider) {
    switch (provider) {
    case Provider::GitHub:
        return "github";
    case Provider::GitLab:
        return "gitlab";
    case Provider::Bitbucket:
        return "bitbucket";
    }
    return {};
}

ProviderModel::ProviderModel(int pages, int pageSize, int workspaces, bool ignorePageLength)
    : pages_(pages)
    , pageSize_(pageSize)
    , workspaces_(workspaces)
    , ignorePageLength_(ignorePageLength) {}

std::string ProviderModel::baseURL(std::string_view origin, Provider provider, int account) {
    std::string url(origin);
    url += "/";
    url += providerKey(provider);
    url += "/a" + std::to_string(account);
    // Bitbucket's API lives below a version segment.
    if (provider == Provider::Bitbucket)
        url += "/2.0";
    return url;
}

int ProviderModel::expectedItems(Provider provider, Operation operation) const {
    if (provider == Provider::GitLab && operation == Operation::MergeRequests) {
        const auto lists = gitLabLists(pageSize_);
        return lists.authored + (lists.quarter - lists.quarter / 2) + lists.quarter;
    }
    // The Bitbucket client asks for 50 pull requests a page.
    if (provider == Provider::Bitbucket && operation == Operation::MergeRequests)
        return workspaces_ * pages_ * std::min(pageSize_, 50);
    if (provider == Provider::Bitbucket)
        return workspaces_ * pages_ * pageSize_;
    return pages_ * pageSize_;
}

int ProviderModel::chainLength(Provider provider, Operation operation) const {
    if (provider == Provider::GitLab && operation == Operation::MergeRequests)
        return 1;
    if (provider == Provider::Bitbucket) {
        // The workspace listing, 100 to a page, then the workspaces a few at a
        // time, each round as long as a workspace's pages.
        constexpr int atOnce = static_cast<int>(git::bitbucket::Client::WorkspacesAtOnce);
        return (workspaces_ + 99) / 100 + (workspaces_ + atOnce - 1) / atOnce * pages_;
    }
    return pages_;
}

Reply ProviderModel::answer(std::string_view method, std::string_view target,
                            std::string_view origin, bool authorized, std::string_view body) const {
    if (!authorized)
        return {401, R"({"message":"Bad credentials"})"};
    const auto question = target.find('?');
    const auto path = target.substr(0, question);
    const auto query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    const auto starts = [&](std::string_view prefix) {
        return path.substr(0, prefix.size()) == prefix;
    };
    const auto ends = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
    };
    if (starts("/github/") && ends("/graphql") && method == "POST")
        return gitHub(body);
    if (starts("/gitlab/") && ends("/graphql") && method == "POST")
        return gitLab(body);
    if (starts("/bitbucket/") && method == "GET")
        return bitbucket(path, query, origin);
    return {404, R"({"message":"Not Found"})"};
}

Reply ProviderModel::gitHub(std::string_view body) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(pageSize_) * 200 + 200);
    const int page = cursorPage(body);
    if (body.find("repositories(") != std::string_view::npos) {
        out += R"({"data":{"viewer":{"repositories":{"nodes":[)";
        for (int k = 0; k < pageSize_; ++k) {
            const auto n = std::to_string(page) + "-" + std::to_string(k);
            if (k > 0)
                out += ",";
            out += "{\"id\":\"R_kgDOBench" + n + "\",\"nameWithOwner\":\"octo-org/service-" + n +
                   "\",\"url\":\"https://github.example/octo-org/service-" + n + "\"}";
        }
        pageInfo(out, page, pages_);
        out += ",\"totalCount\":" + std::to_string(pages_ * pageSize_) + "}}}}";
        return {200, std::move(out)};
    }
    if (body.find("pullRequests(") != std::string_view::npos) {
        out += R"({"data":{"viewer":{"pullRequests":{"nodes":[)";
        for (int k = 0; k < pageSize_; ++k) {
            const auto n = std::to_string(page) + "-" + std::to_string(k);
            if (k > 0)
                out += ",";
            out += "{\"id\":\"PR_kwDOBench" + n +
                   "\",\"title\":\"Speed up the search index, step " + n +
                   "\",\"viewerDidAuthor\":true,\"url\":\"https://github.example/octo-org/"
                   "service/pull/" +
                   n + "\",\"headRepository\":{\"nameWithOwner\":\"octo-org/service-" + n + "\"}}";
        }
        pageInfo(out, page, pages_);
        out += ",\"totalCount\":" + std::to_string(pages_ * pageSize_) + "}}}}";
        return {200, std::move(out)};
    }
    if (body.find("login") != std::string_view::npos)
        return {200, R"({"data":{"viewer":{"login":"octo"}}})"};
    return {200, R"({"errors":[{"message":"unknown query"}]})"};
}

Reply ProviderModel::gitLab(std::string_view body) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(pageSize_) * 250 + 200);
    if (body.find("authoredMergeRequests") != std::string_view::npos) {
        const auto lists = gitLabLists(pageSize_);
        out += R"({"data":{"currentUser":{"id":")";
        out += CurrentUser;
        out += R"(","authoredMergeRequests":{"nodes":[)";
        for (int id = 0; id < lists.authored; ++id) {
            if (id > 0)
                out += ",";
            gitLabMergeRequest(out, id, true);
        }
        out += R"(]},"assignedMergeRequests":{"nodes":[)";
        for (int i = 0; i < lists.quarter; ++i) {
            if (i > 0)
                out += ",";
            const int id = lists.assignedFirst + i;
            gitLabMergeRequest(out, id, id < lists.authored);
        }
        out += R"(]},"reviewRequestedMergeRequests":{"nodes":[)";
        for (int i = 0; i < lists.quarter; ++i) {
            if (i > 0)
                out += ",";
            gitLabMergeRequest(out, lists.authored + i, false);
        }
        out += "]}}}}";
        return {200, std::move(out)};
    }
    if (body.find("projects(") != std::string_view::npos) {
        const int page = cursorPage(body);
        out += R"({"data":{"currentUser":{"id":")";
        out += CurrentUser;
        out += R"("},"projects":{"nodes":[)";
        for (int k = 0; k < pageSize_; ++k) {
            const auto n = std::to_string(page) + "-" + std::to_string(k);
            if (k > 0)
                out += ",";
            out += "{\"id\":\"gid://gitlab/Project/" + n +
                   "\",\"nameWithNamespace\":\"Platform Group / Project " + n +
                   "\",\"webUrl\":\"https://gitlab.example/platform-group/project-" + n + "\"}";
        }
        pageInfo(out, page, pages_);
        out += "}}}";
        return {200, std::move(out)};
    }
    if (body.find("username") != std::string_view::npos)
        return {200, R"({"data":{"currentUser":{"username":"tanuki"}}})"};
    return {200, R"({"errors":[{"message":"unknown query"}]})"};
}

Reply ProviderModel::bitbucket(std::string_view path, std::string_view query,
                               std::string_view origin) const {
    const auto notFound =
        Reply{404, R"({"type":"error","error":{"message":"Resource not found"}})"};
    const auto version = path.find("/2.0/");
    if (version == std::string_view::npos)
        return notFound;
    const auto resource = path.substr(version + 5);
    const auto starts = [&](std::string_view prefix) {
        return resource.substr(0, prefix.size()) == prefix;
    };
    if (resource == "user")
        return {200, R"({"username":"bucketeer","uuid":"{b0c4e7e1-0000-4000-8000-000000000001}"})"};
    // The listings across workspaces, gone since April 2026.
    if (resource == "repositories" || starts("pullrequests/") || resource == "workspaces")
        return {410, R"({"type":"error","error":{"message":"CHANGE-2770 - Functionality has )"
                     R"(been deprecated"}})"};

    const int page = number(parameter(query, "page"));
    int size = pageSize_;
    if (const auto asked = parameter(query, "pagelen"); !asked.empty() && !ignorePageLength_)
        size = std::min(size, std::max(1, number(asked)));
    std::string out;
    if (resource == "user/workspaces") {
        // Bitbucket's own default of 10, and at most 100.
        const int asked = number(parameter(query, "pagelen"));
        const int listPage = std::clamp(asked > 0 ? asked : 10, 1, 100);
        out += "{\"values\":[";
        for (int w = page * listPage; w < std::min(workspaces_, (page + 1) * listPage); ++w) {
            if (w > page * listPage)
                out += ",";
            out += "{\"type\":\"workspace_access\",\"workspace\":{\"slug\":\"w" +
                   std::to_string(w) + "\"}}";
        }
        out += "]";
        if ((page + 1) * listPage < workspaces_)
            nextLink(out, origin, path, query, page);
        out += "}";
        return {200, std::move(out)};
    }
    // /repositories/{workspace}, /workspaces/{workspace}/pullrequests/{user}
    const bool repositories = starts("repositories/");
    const bool pullRequests =
        starts("workspaces/") && resource.find("/pullrequests/") != std::string_view::npos;
    if (!repositories && !pullRequests)
        return notFound;
    const auto workspaceStart = resource.find('/') + 1;
    const auto workspace =
        resource.substr(workspaceStart, resource.find('/', workspaceStart) - workspaceStart);
    const std::string prefix = std::string(workspace) + "-" + std::to_string(page) + "-";

    out.reserve(static_cast<std::size_t>(size) * 300 + 300);
    out += "{\"values\":[";
    for (int k = 0; k < size; ++k) {
        const auto n = prefix + std::to_string(k);
        if (k > 0)
            out += ",";
        if (repositories) {
            out += "{\"uuid\":\"{5c0e9b5e-0000-4000-8000-" + n + "}\",\"full_name\":\"" +
                   std::string(workspace) + "/repository-" + n +
                   "\",\"links\":{\"html\":{\"href\":\"https://bitbucket.example/" +
                   std::string(workspace) + "/repository-" + n + "\"}}}";
        } else {
            out += "{\"id\":" + std::to_string(page * size + k + 1) +
                   ",\"title\":\"Retry uploads on a flaky network, take " + n +
                   "\",\"destination\":{\"repository\":{\"full_name\":\"" + std::string(workspace) +
                   "/repository\",\"uuid\":\"{5c0e9b5e-0000-4000-8000-" + std::string(workspace) +
                   "}\"}},\"links\":{\"html\":{\"href\":\"https://bitbucket.example/" +
                   std::string(workspace) + "/repository/pull-requests/" + n + "\"}}}";
        }
    }
    out += "]";
    if (page + 1 < pages_)
        nextLink(out, origin, path, query, page);
    out += "}";
    return {200, std::move(out)};
}

// Bitbucket writes the whole address of the next page: this one's, with the
// next page number.
void ProviderModel::nextLink(std::string& out, std::string_view origin, std::string_view path,
                             std::string_view query, int page) {
    out += ",\"next\":\"";
    out += origin;
    out += path;
    out += "?";
    std::size_t start = 0;
    bool first = true;
    while (start < query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const auto pair = query.substr(start, end - start);
        if (pair.substr(0, 5) != "page=") {
            if (!first)
                out += "&";
            out += pair;
            first = false;
        }
        start = end + 1;
    }
    out += first ? "page=" : "&page=";
    out += std::to_string(page + 1);
    out += "\"";
}

} // namespace mirevale::bench
