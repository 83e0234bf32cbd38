#pragma once

#include "domain/Account.hpp"
#include "domain/Expected.hpp"
#include "domain/MergeRequest.hpp"
#include "domain/Repository.hpp"
#include "json/JsonWriter.hpp"

#include <string>
#include <vector>

namespace mirevale::bridge {

struct ResponseError {
    std::string Message;
    int Code = 0;
    std::string AccountID;

    bool operator==(const ResponseError&) const = default;
};

// One error object per member of a joined error, one for any other error,
// none for no error.
std::vector<ResponseError> BuildResponseErrors(const domain::Status& error);
ResponseError newResponseError(const domain::Error& error);

// The answer that carries nothing but one error: {"errors":[...]}.
std::string BuildErrorResponse(const domain::Error& error);

// Writers of the answer's parts, keys in the order callers rely on; an empty
// list is written null.
void writeErrors(json::JsonWriter& writer, const std::vector<ResponseError>& errors);
void writeAccount(json::JsonWriter& writer, const domain::Account& account);
void writeRepositories(json::JsonWriter& writer, const std::vector<domain::Repository>& items);
void writeMergeRequests(json::JsonWriter& writer, const std::vector<domain::MergeRequest>& items);
void writeRepository(json::JsonWriter& writer, const domain::Repository& item);
void writeMergeRequest(json::JsonWriter& writer, const domain::MergeRequest& item);

} // namespace mirevale::bridge
