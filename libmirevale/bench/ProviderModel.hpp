#pragma once

#include <string>
#include <string_view>

namespace mirevale::bench {

enum class Provider { GitHub, GitLab, Bitbucket };
enum class Operation { Repositories, MergeRequests };

// The provider key an account carries in a request.
std::string_view providerKey(Provider provider);

// What the server answers with.
struct Reply {
    int status = 200;
    std::string body;
};

// The three providers' web APIs as far as the library uses them, played with
// made-up items: every listing has `pages` pages of `pageSize` items (Bitbucket
// pull requests at most the "pagelen" asked for), GitLab's merge requests come
// in one answer. A Bitbucket user is in `workspaces` workspaces, each with such
// listings, and the listings across workspaces answer 410 as Bitbucket Cloud's
// do. Every account's base address starts with a path that names its
// provider, which is how one server plays all three.
class ProviderModel {
public:
    // `ignorePageLength`: Bitbucket's pages hold `pageSize` items whatever
    // the request's "pagelen" asks, as a hostile server's may.
    ProviderModel(int pages, int pageSize, int workspaces = 1, bool ignorePageLength = false);

    // The account's base address below the server's origin ("http://host:port").
    static std::string baseURL(std::string_view origin, Provider provider, int account);

    // `target` is the request's path and query as sent; `origin` is the
    // server's "http://host:port", for Bitbucket's next-page links.
    Reply answer(std::string_view method, std::string_view target, std::string_view origin,
                 bool authorized, std::string_view body) const;

    // Items one account of the provider yields.
    int expectedItems(Provider provider, Operation operation) const;
    // Requests one account of the provider makes one after the other.
    int chainLength(Provider provider, Operation operation) const;

private:
    Reply gitHub(std::string_view body) const;
    Reply gitLab(std::string_view body) const;
    Reply bitbucket(std::string_view path, std::string_view query, std::string_view origin) const;
    static void nextLink(std::string& out, std::string_view origin, std::string_view path,
                         std::string_view query, int page);

    int pages_;
    int pageSize_;
    int workspaces_;
    bool ignorePageLength_;
};

} // namespace mirevale::bench
