#pragma once

#include "core/results/MemoryCache.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mirevale {

// A time-limited in-memory cache, safe to use from several threads. An entry
// is expired from the instant the current date reaches its expiration date.
// The clock is injected so that lifetimes are tested without waiting.
template <class Key, class Value> class Cache {
public:
    using Date = std::chrono::system_clock::time_point;
    using DateProvider = std::function<Date()>;

    static Date defaultDateProvider() { return std::chrono::system_clock::now(); }

    explicit Cache(DateProvider dateProvider = &Cache::defaultDateProvider)
        : dateProvider_(std::move(dateProvider)) {}

    // The value while it has not expired; an expired entry is dropped.
    std::optional<Value> value(const Key& key) {
        const auto entry = wrapped_.object(key);
        if (!entry)
            return std::nullopt;
        if (dateProvider_() < (*entry)->expirationDate)
            return (*entry)->value;
        wrapped_.removeObject(key, *entry);
        return std::nullopt;
    }

    // Stores the value until now plus the lifetime, replacing any entry.
    void insert(Value value, const Key& key, std::chrono::seconds lifetime) {
        wrapped_.setObject(
            std::make_shared<const Entry>(Entry{std::move(value), dateProvider_() + lifetime}),
            key);
    }

    void removeValue(const Key& key) { wrapped_.removeObject(key); }

private:
    struct Entry {
        Value value;
        Date expirationDate;
    };

    // Entries are shared and never changed, so a reader keeps a whole entry
    // while another thread replaces it.
    MemoryCache<Key, std::shared_ptr<const Entry>> wrapped_;
    DateProvider dateProvider_;
};

} // namespace mirevale
