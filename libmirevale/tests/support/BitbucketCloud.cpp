#include "BitbucketCloud.hpp"

#include <algorithm>

namespace mirevale::testing {

BitbucketCloud::BitbucketCloud() {
    server.handle([this](const httplib::Request& request, httplib::Response& response) {
        BeforeAnswer hook;
        {
            std::lock_guard lock(mutex_);
            hook = beforeAnswer_;
        }
        if (hook)
            hook(request);
        std::lock_guard lock(mutex_);
        const auto reply = [&](int status, const std::string& body) {
            response.status = status;
            response.set_content(body, "application/json");
        };
        if (!authorization_.empty() && request.get_header_value("Authorization") != authorization_)
            return reply(401, R"({"type":"error","error":{"message":"Unauthorized"}})");
        if (isRemoved(request.path))
            return reply(410, RemovedAnswer);
        const auto found = answers_.find(request.target);
        if (found == answers_.end())
            return reply(404, R"({"type":"error","error":{"message":"Resource not found"}})");
        reply(found->second.status, found->second.body);
    });
}

bool BitbucketCloud::isRemoved(const std::string& path) {
    return path == "/2.0/repositories" || path == "/2.0/repositories/" ||
           path.rfind("/2.0/pullrequests/", 0) == 0 || path == "/2.0/workspaces" ||
           path == "/2.0/workspaces/" || path.rfind("/2.0/user/permissions/", 0) == 0;
}

void BitbucketCloud::answer(const std::string& target, std::string body, int status) {
    std::lock_guard lock(mutex_);
    answers_[target] = Answer{status, std::move(body)};
}

void BitbucketCloud::accept(std::string authorization) {
    std::lock_guard lock(mutex_);
    authorization_ = std::move(authorization);
}

void BitbucketCloud::workspaces(const std::vector<std::string>& slugs, std::size_t perPage) {
    const std::size_t pages = slugs.empty() ? 1 : (slugs.size() + perPage - 1) / perPage;
    for (std::size_t page = 0; page < pages; ++page) {
        std::string values;
        for (std::size_t i = page * perPage; i < std::min(slugs.size(), (page + 1) * perPage);
             ++i) {
            if (!values.empty())
                values += ",";
            values += R"({"workspace":{"slug":")" + slugs[i] + R"("}})";
        }
        const auto target = [](std::size_t n) {
            return n == 0 ? std::string("/2.0/user/workspaces?") + WorkspacesQuery
                          : "/2.0/user/workspaces?" + std::string(WorkspacesQuery) +
                                "&page=" + std::to_string(n + 1);
        };
        answer(target(page),
               BitbucketCloud::page(values, page + 1 < pages ? server.baseURL() + target(page + 1)
                                                             : std::string()));
    }
}

void BitbucketCloud::beforeEachAnswer(BeforeAnswer hook) {
    std::lock_guard lock(mutex_);
    beforeAnswer_ = std::move(hook);
}

std::string BitbucketCloud::url(const std::string& path) const {
    return server.baseURL() + path;
}

std::vector<std::string> BitbucketCloud::targets() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests())
        out.push_back(request.target);
    return out;
}

std::vector<std::string> BitbucketCloud::removedTargets() const {
    std::vector<std::string> out;
    for (const auto& request : server.requests())
        if (isRemoved(request.path))
            out.push_back(request.target);
    return out;
}

std::string BitbucketCloud::page(const std::string& values, const std::string& next) {
    std::string body = R"({"pagelen":100,"values":[)" + values + "]";
    if (!next.empty())
        body += R"(,"next":")" + next + "\"";
    return body + "}";
}

} // namespace mirevale::testing
