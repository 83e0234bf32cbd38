#include "git/Client.hpp"

#include "git/ItemCollector.hpp"

namespace mirevale::git {

namespace {

template <class Item, class List>
domain::Expected<std::vector<Item>> collect(const domain::Account& account, List list) {
    ItemCollector<Item> items;
    if (auto failure = list(account, items))
        return *failure;
    return items.finish();
}

} // namespace

domain::Expected<std::vector<domain::MergeRequest>>
Client::FetchMergeRequests(domain::Account account) const {
    return collect<domain::MergeRequest>(
        account, [this](const domain::Account& owner, ItemSink<domain::MergeRequest>& sink) {
            return ListMergeRequests(owner, sink);
        });
}

domain::Expected<std::vector<domain::Repository>>
Client::FetchRepositories(domain::Account account) const {
    return collect<domain::Repository>(
        account, [this](const domain::Account& owner, ItemSink<domain::Repository>& sink) {
            return ListRepositories(owner, sink);
        });
}

} // namespace mirevale::git
