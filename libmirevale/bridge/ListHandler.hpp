#pragma once

#include "bridge/JsonWriter.hpp"
#include "bridge/ListAnswer.hpp"
#include "bridge/MallocText.hpp"
#include "bridge/RequestReader.hpp"
#include "bridge/Response.hpp"
#include "git/BatchClient.hpp"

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
                                                       const git::Gather<Item, std::string>&,
                                                       const git::Collect<std::string>&) const;
    using WriteItems = void (*)(JsonWriter&, const std::vector<Item>&);

    ListHandler(const git::BatchClient& client, Fetch fetch, std::string_view dataKey,
                WriteItems writeItems)
        : client(client)
        , fetch_(fetch)
        , dataKey_(dataKey)
        , writeItems_(writeItems) {}

    // The answer is written straight into the block handed to the caller, so
    // the largest text of a call is made once.
    MallocText Get(std::string_view request) const {
        auto accounts = parseRequest(request);
        if (!accounts)
            return copyToMallocText(BuildErrorResponse(accounts.error()));
        // Each account's items are written on its own worker as it finishes;
        // here they are only put together, as they arrive.
        ListAnswer answer(dataKey_);
        const auto error = (client.*fetch_)(
            *accounts, [this](std::vector<Item>&& items) { return writeList(items); },
            [&answer](std::string&& list) { answer.addList(std::move(list)); });
        return answer.finish(error);
    }

    domain::Expected<std::vector<domain::Account>> parseRequest(std::string_view request) const {
        return readAccountListRequest(request);
    }

    // One account's items as a JSON array; empty when there are none.
    std::string writeList(const std::vector<Item>& items) const {
        if (items.empty())
            return {};
        JsonWriter writer;
        // Items take a couple of hundred bytes each, most of it address and title.
        writer.reserve(items.size() * 256);
        writeItems_(writer, items);
        return writer.take();
    }

    const git::BatchClient& client;

private:
    Fetch fetch_;
    std::string_view dataKey_;
    WriteItems writeItems_;
};

} // namespace mirevale::bridge
