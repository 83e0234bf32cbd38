#pragma once

#include "bridge/ListHandler.hpp"

namespace mirevale::mergerequests {

class Handler : public bridge::ListHandler<domain::MergeRequest> {
public:
    explicit Handler(const git::BatchClient& client)
        : ListHandler(client, &git::BatchClient::FetchMergeRequests<json::TextBuffer>,
                      "mergeRequests", &bridge::writeMergeRequest) {}
};

} // namespace mirevale::mergerequests
