#pragma once

#include "domain/Expected.hpp"
#include "git/Deadline.hpp"

#include <cstddef>
#include <vector>

namespace mirevale::git {

// Takes a listing's items page by page, on the thread that reads them, as
// soon as each page is read: what is made of the items is made while the next
// page is on its way, and a page's items are freed before the next arrives.
template <class Item> class ItemSink {
public:
    virtual ~ItemSink() = default;

    // The provider's hint of the listing's whole size, given at most once and
    // before the first page; it never limits what follows.
    virtual void reserve(std::size_t items) = 0;
    // One page's items, in the provider's order. A sink may refuse to take
    // more: the listing then stops with its error.
    virtual domain::Status add(std::vector<Item>&& page) = 0;
    // When the listing must be over; unset when the caller set none. A client
    // honours it by putting it on every request of the listing
    // (HttpRequest::deadline), on whichever thread sends it: the HTTP client
    // then sends nothing once it has passed, waits no longer for room for the
    // transfer, cuts the exchange's time-out to the time left and fails with
    // Deadline::error(), which the client returns as the listing's failure. A
    // client that sends requests of one listing side by side returns only
    // once all of them have ended, and hands pages over one at a time.
    virtual Deadline deadline() const { return {}; }
};

} // namespace mirevale::git
