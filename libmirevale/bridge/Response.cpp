#include "bridge/Response.hpp"

namespace mirevale::bridge {

using json::JsonWriter;

namespace {

// The keys every item starts with, in their order.
template <class Item> JsonWriter& beginItem(JsonWriter& writer, const Item& item) {
    return writer.beginObject()
        .key("id")
        .string(item.ID)
        .key("accountID")
        .string(item.AccountID)
        .key("name")
        .string(item.Name)
        .key("url")
        .string(item.URL);
}

} // namespace

ResponseError newResponseError(const domain::Error& error) {
    return {error.message(), error.code(), error.accountID()};
}

std::vector<ResponseError> BuildResponseErrors(const domain::Status& error) {
    std::vector<ResponseError> errors;
    if (!error)
        return errors;
    if (!error->isJoined()) {
        errors.push_back(newResponseError(*error));
        return errors;
    }
    errors.reserve(error->causes().size());
    for (const auto& member : error->causes())
        errors.push_back(newResponseError(member));
    return errors;
}

std::string BuildErrorResponse(const domain::Error& error) {
    JsonWriter writer;
    writer.beginObject().key("errors");
    writeErrors(writer, BuildResponseErrors(error));
    writer.endObject();
    return writer.take();
}

void writeErrors(JsonWriter& writer, const std::vector<ResponseError>& errors) {
    if (errors.empty()) {
        writer.null();
        return;
    }
    writer.beginArray();
    for (const auto& error : errors) {
        writer.beginObject()
            .key("message")
            .string(error.Message)
            .key("code")
            .integer(error.Code)
            .key("accountID")
            .string(error.AccountID)
            .endObject();
    }
    writer.endArray();
}

void writeAccount(JsonWriter& writer, const domain::Account& account) {
    writer.beginObject()
        .key("id")
        .string(account.ID)
        .key("provider")
        .string(account.Provider)
        .key("username")
        .string(account.Username);
    // Only where it was sent: an account without one is answered as it always was.
    if (!account.SignInName.empty())
        writer.key("signInName").string(account.SignInName);
    if (!account.UserUUID.empty())
        writer.key("userUUID").string(account.UserUUID);
    writer.key("url").string(account.URL).key("token").string(account.Token).endObject();
}

void writeRepositories(JsonWriter& writer, const std::vector<domain::Repository>& items) {
    if (items.empty()) {
        writer.null();
        return;
    }
    writer.beginArray();
    for (const auto& item : items)
        writeRepository(writer, item);
    writer.endArray();
}

void writeRepository(JsonWriter& writer, const domain::Repository& item) {
    beginItem(writer, item).endObject();
}

void writeMergeRequests(JsonWriter& writer, const std::vector<domain::MergeRequest>& items) {
    if (items.empty()) {
        writer.null();
        return;
    }
    writer.beginArray();
    for (const auto& item : items)
        writeMergeRequest(writer, item);
    writer.endArray();
}

void writeMergeRequest(JsonWriter& writer, const domain::MergeRequest& item) {
    beginItem(writer, item)
        .key("repositoryName")
        .string(item.RepositoryName)
        .key("isOwner")
        .boolean(item.IsOwner)
        .endObject();
}

} // namespace mirevale::bridge
