#pragma once

#include "core/provider/MirevaleAPI.hpp"

#include <functional>

namespace mirevale {

// The provider client over the library's three C functions. It writes the
// JSON request, takes over the answer text (releasing it on every path) and
// reads it back into results and errors. It keeps no state between calls.
class HTTPMirevaleAPI final : public MirevaleAPI {
public:
    // The library's entry points; tests put their own in to feed exact answers.
    struct LibraryCalls {
        using Call = std::function<char*(char*)>;
        using ListCall = std::function<char*(char*, const ShouldStop&)>;
        Call getAccount;
        ListCall getRepositories;
        ListCall getMergeRequests;
        std::function<void(char*)> release; // frees one answer
    };
    static LibraryCalls libraryCalls(); // the real library and free()

    HTTPMirevaleAPI();
    explicit HTTPMirevaleAPI(LibraryCalls calls);

    using MirevaleAPI::getMergeRequests;
    using MirevaleAPI::getRepositories;
    Result<QList<Repository>> getRepositories(const QList<Account>& accounts,
                                              const ShouldStop& shouldStop) const override;
    Result<QList<MergeRequest>> getMergeRequests(const QList<Account>& accounts,
                                                 const ShouldStop& shouldStop) const override;
    Expected<Account, AnyError> getAccount(const Account& account) const override;

private:
    LibraryCalls calls_;
};

} // namespace mirevale
