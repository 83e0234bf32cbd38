#pragma once

#include "bridge/ListAnswer.hpp"
#include "bridge/ListWriter.hpp"
#include "bridge/RequestReader.hpp"
#include "bridge/Response.hpp"
#include "git/BatchClient.hpp"
#include "json/JsonWriter.hpp"
#include "json/MallocText.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::bridge {

// A list call: reads {"accounts": [...]}, asks the batch client for every
// account and answers with the items of the accounts that worked beside one
// error object per account that failed.
template <class Item> class ListHandler {
public:
    using Fetch = domain::Status (git::BatchClient::*)(const std::vector<domain::Account>&,
                                                       const git::Gather<Item, json::TextBuffer>&,
                                                       const git::Collect<json::TextBuffer>&,
                                                       const git::BatchClient::Stop&) const;
    using WriteItem = typename ListWriter<Item>::WriteItem;

    ListHandler(const git::BatchClient& client, Fetch fetch, std::string_view dataKey,
                WriteItem writeItem)
        : client(client)
        , fetch_(fetch)
        , dataKey_(dataKey)
        , writeItem_(writeItem) {}

    // The answer is written straight into the block handed to the caller, so
    // the largest text of a call is made once.
    // Once `stop` says so, the call ends as soon as it can (see BatchClient).
    json::MallocText Get(std::string_view request, const git::BatchClient::Stop& stop = {}) const {
        auto accounts = parseRequest(request);
        if (!accounts)
            return json::copyToMallocText(BuildErrorResponse(accounts.error()));
        // Each account's items are written on its own worker, page by page;
        // here the lists are only put together, as they arrive.
        ListAnswer answer(dataKey_);
        const auto error = (client.*fetch_)(
            *accounts, [this] { return std::make_unique<ListWriter<Item>>(writeItem_); },
            [&answer](json::TextBuffer&& list) { answer.addList(std::move(list)); }, stop);
        return answer.finish(error);
    }

    domain::Expected<std::vector<domain::Account>> parseRequest(std::string_view request) const {
        return readAccountListRequest(request);
    }

    const git::BatchClient& client;

private:
    Fetch fetch_;
    std::string_view dataKey_;
    WriteItem writeItem_;
};

} // namespace mirevale::bridge
