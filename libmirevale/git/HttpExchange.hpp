#pragma once

#include "git/HttpClient.hpp"

#include <functional>

namespace mirevale::git {

// Receives either a status-200 answer, or the failure that took its place; it
// returns a received failure unchanged, otherwise reads the answer.
using HandleFunc = std::function<domain::Status(domain::Expected<HttpResponse>)>;

// The status rule shared by every provider: 200 is the only success; 401 is
// "unauthorized" (code 101); any other status is "unexpected response"
// (code 102) quoting the address, the status and the body.
domain::Expected<HttpResponse> handleResponse(domain::Expected<HttpResponse> answer);

// Sees each answer as it arrived, before the status rule judges it.
using WatchAnswer = std::function<void(const HttpResponse&)>;

// One exchange: sends the request, lets `watch` see the answer, judges it by
// the status rule and hands the outcome to `handle`, whose result it returns
// without the credentials the request carried.
domain::Status doRequest(const HttpClient& client, const HttpRequest& request,
                         const HandleFunc& handle, const WatchAnswer& watch = {});

} // namespace mirevale::git
