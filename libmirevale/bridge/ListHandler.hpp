#pragma once

#include "bridge/JsonWriter.hpp"
#include "bridge/RequestReader.hpp"
#include "bridge/Response.hpp"
#include "git/BatchClient.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace mirevale::bridge {

// A list call: reads {"accounts": [...]}, asks the batch client for every
// account and answers with the items of the accounts that worked beside one
// error object per account that failed.
template <class Item> class ListHandler {
public:
    using Fetch = git::BatchParts<std::string> (git::BatchClient::*)(
        const std::vector<domain::Account>&, const git::Gather<Item, std::string>&) const;
    using WriteItems = void (*)(JsonWriter&, const std::vector<Item>&);

    ListHandler(const git::BatchClient& client, Fetch fetch, std::string_view dataKey,
                WriteItems writeItems)
        : client(client)
        , fetch_(fetch)
        , dataKey_(dataKey)
        , writeItems_(writeItems) {}

    std::string Get(std::string_view request) const {
        auto accounts = parseRequest(request);
        if (!accounts)
            return BuildErrorResponse(accounts.error());
        // Each account's items are written on its own worker as it finishes;
        // here they are only put together.
        const auto result = (client.*fetch_)(
            *accounts, [this](std::vector<Item>&& items) { return writeList(items); });
        return buildResponse(result.parts, result.error);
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

    // The answer from the accounts' written lists, in order: null when none
    // has an item.
    std::string buildResponse(const std::vector<std::string>& lists,
                              const domain::Status& error) const {
        const auto errors = BuildResponseErrors(error);
        std::size_t size = 512;
        for (const auto& list : lists)
            size += list.size();
        for (const auto& failure : errors)
            size += 64 + failure.Message.size() + failure.AccountID.size();
        JsonWriter writer;
        writer.reserve(size);
        writer.beginObject().key("errors");
        writeErrors(writer, errors);
        writer.key("data").beginObject().key(dataKey_);
        const bool anyItem =
            std::any_of(lists.begin(), lists.end(), [](const auto& list) { return !list.empty(); });
        if (!anyItem) {
            writer.null();
        } else {
            writer.beginArray();
            for (const auto& list : lists)
                writer.elementsOf(list);
            writer.endArray();
        }
        writer.endObject().endObject();
        return writer.take();
    }

    const git::BatchClient& client;

private:
    Fetch fetch_;
    std::string_view dataKey_;
    WriteItems writeItems_;
};

} // namespace mirevale::bridge
