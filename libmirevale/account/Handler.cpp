#include "account/Handler.hpp"

#include "bridge/RequestReader.hpp"
#include "bridge/Response.hpp"

namespace mirevale::account {

std::string Handler::Get(std::string_view request) const {
    auto account = parseRequest(request);
    if (!account)
        return bridge::BuildErrorResponse(account.error());
    auto confirmed = client.FetchAccount(*account);
    if (!confirmed)
        return bridge::BuildErrorResponse(confirmed.error());
    return buildResponse(*confirmed);
}

domain::Expected<domain::Account> Handler::parseRequest(std::string_view request) const {
    return bridge::readAccountRequest(request);
}

std::string Handler::buildResponse(const domain::Account& account) const {
    json::JsonWriter writer;
    writer.beginObject().key("errors").null().key("data").beginObject().key("account");
    bridge::writeAccount(writer, account);
    writer.endObject().endObject();
    return writer.take();
}

} // namespace mirevale::account
