#pragma once

#include "ProviderModel.hpp"

#include <curl/curl.h>
#include <memory>
#include <string>
#include <vector>

namespace mirevale::bench {

// The reference run beside the library: a plain client with one libcurl
// handle per account, which asks for the account's pages one after the other
// on that handle, up to as many accounts at once as the library lists. Each
// handle keeps its own connection between calls, so a second call opens none
// as long as the open files allow one per account. It reads the answers but
// builds nothing of them.
class PlainClient {
public:
    // Accounts listed at once, as many as the library's workers.
    static constexpr int MaxAtOnce = 256;

    // `origin` is the provider server's "http://host:port"; each listing has
    // `pages` pages, in each of a Bitbucket user's `workspaces`. The caller
    // has set up curl's global state.
    PlainClient(const std::string& origin, int accounts, const std::vector<Provider>& providers,
                Operation operation, int pages, int workspaces);

    // One call over every account; gives the accounts that failed (a transport
    // failure or a status other than 200).
    long call();

private:
    struct EasyDeleter {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    struct Request {
        bool post = false;
        std::string url;
        std::string body;
    };
    struct Account {
        std::unique_ptr<CURL, EasyDeleter> easy;
        std::string authorization; // the whole header line
        std::vector<Request> requests;
    };

    bool list(Account& account) const;

    std::vector<Account> accounts_;
};

} // namespace mirevale::bench
