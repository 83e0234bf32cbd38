#pragma once

#include "bridge/JsonWriter.hpp"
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
    using Fetch =
        git::BatchResult<Item> (git::BatchClient::*)(const std::vector<domain::Account>&) const;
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
        auto result = (client.*fetch_)(*accounts);
        return buildResponse(result.items, result.error);
    }

    domain::Expected<std::vector<domain::Account>> parseRequest(std::string_view request) const {
        return readAccountListRequest(request);
    }

    std::string buildResponse(const std::vector<Item>& items, const domain::Status& error) const {
        JsonWriter writer;
        // Items take a couple of hundred bytes each, most of it address and title.
        writer.reserve(512 + items.size() * 256);
        writer.beginObject().key("errors");
        writeErrors(writer, BuildResponseErrors(error));
        writer.key("data").beginObject().key(dataKey_);
        writeItems_(writer, items);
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
