#pragma once

#include "domain/Error.hpp"
#include "git/PartBuilder.hpp"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace mirevale::git {

// What one account's listing may hold: 32 MiB of items, about 150,000
// repositories or 100,000 merge requests at 200-300 bytes each, far more than
// any account can reach. A server that ignores the page size and keeps
// reporting a next page is stopped here, long before the 1,000-page cap with
// pages of up to 32 MiB (HttpClient::MaxBody) would. Beside its items, an
// account holds the pages in flight: one at a time for GitHub and GitLab; for
// a Bitbucket account, the first pages of up to six workspaces at once, then,
// once its pages are large, one large page at a time
// (bitbucket::ListingRun). Read into a document, a page takes a few times its
// size while it is read, and only one large page of an account is read at a
// time. So an account whose server sends pages of 32 MiB peaks at about 180 MiB
// with one workspace and about 300 MiB with six, and the application's copy of its
// answer comes on top.
inline constexpr std::size_t MaxListingBytes = std::size_t(32) << 20;

// Passes a listing's pages on to the part being made of them, stops the
// listing once that part holds more than the cap, and gives the listing its
// deadline.
template <class Item, class Part> class ListingCap final : public ItemSink<Item> {
public:
    ListingCap(PartBuilder<Item, Part>& part, std::size_t maxBytes, Deadline deadline = {})
        : part_(part)
        , maxBytes_(maxBytes)
        , deadline_(deadline) {}

    void reserve(std::size_t items) override { part_.reserve(items); }
    domain::Status add(std::vector<Item>&& page) override {
        if (auto refused = part_.add(std::move(page)))
            return refused;
        if (part_.heldBytes() <= maxBytes_)
            return {};
        return domain::Error("listing stopped after " + std::to_string(maxBytes_ >> 20) +
                             " MiB of items");
    }
    Deadline deadline() const override { return deadline_; }

private:
    PartBuilder<Item, Part>& part_;
    std::size_t maxBytes_;
    Deadline deadline_;
};

} // namespace mirevale::git
