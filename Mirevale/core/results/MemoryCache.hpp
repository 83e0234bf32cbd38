#pragma once

#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace mirevale {

// An in-memory map that several threads may use at once. It has no count or
// cost limit; callers treat a missing entry as a miss, so a later version may
// evict under memory pressure without breaking them.
template <class Key, class Object> class MemoryCache {
public:
    std::optional<Object> object(const Key& key) const {
        const std::lock_guard lock(mutex_);
        const auto found = objects_.find(key);
        if (found == objects_.end())
            return std::nullopt;
        return found->second;
    }

    void setObject(Object object, const Key& key) {
        const std::lock_guard lock(mutex_);
        objects_.insert_or_assign(key, std::move(object));
    }

    void removeObject(const Key& key) {
        const std::lock_guard lock(mutex_);
        objects_.erase(key);
    }

    // Removes the entry only while it is still the given object, so a reader
    // that found a stale entry never drops one another thread just stored.
    void removeObject(const Key& key, const Object& expected) {
        const std::lock_guard lock(mutex_);
        const auto found = objects_.find(key);
        if (found != objects_.end() && found->second == expected)
            objects_.erase(found);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<Key, Object> objects_;
};

} // namespace mirevale
