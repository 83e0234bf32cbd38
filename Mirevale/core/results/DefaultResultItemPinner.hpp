#pragma once

#include "core/logging/Logger.hpp"
#include "core/results/ResultItemPinner.hpp"
#include "core/settings/UserDefaults.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace mirevale {

// The pinned ids of one result kind in the user defaults, under
// "pinnedResults." and the kind. Loads synchronise from the background queue
// while the user pins on the main thread; each operation holds the store's
// lock from its read to its write, so no change is lost between the two.
// Copies share the lock: make one store per kind and pass copies of it.
template <class T>
requires Pinnable<T> && ResultItem<T>
class DefaultResultItemPinner {
public:
    using Item = T;

    DefaultResultItemPinner(std::shared_ptr<UserDefaults> userDefaults, Logger logger)
        : userDefaults_(std::move(userDefaults))
        , logger_(std::move(logger))
        , mutex_(std::make_shared<std::mutex>()) {}

    static QString storageKey() { return QStringLiteral("pinnedResults.") + Item::itemKind(); }

    // The stored ids; none when the key is missing or is not a list of texts.
    QSet<QString> pinnedIDs() const {
        const auto stored = userDefaults_->stringArray(storageKey());
        if (!stored) {
            logger_.debug("get pinned item IDs from user defaults (key: %{public}s): none",
                          storageKey());
            return {};
        }
        logger_.debug("get pinned item IDs from user defaults (key: %{public}s): %s", storageKey(),
                      describe(*stored));
        return QSet<QString>(stored->cbegin(), stored->cend());
    }

    // Replaces the stored ids (sorted, so the stored value is stable).
    void savePinnedIDs(const QSet<QString>& ids) { userDefaults_->set(storageKey(), sorted(ids)); }

    // Marks the pinned items of the list. A complete list then keeps only the
    // ids it holds; a partial one leaves the stored ids as they are.
    QList<Item> synchronize(const QList<Item>& items, ResultListCompleteness completeness) {
        const std::lock_guard lock(*mutex_);
        const QSet<QString> stored = pinnedIDs();
        QSet<QString> matched;
        QList<Item> marked;
        marked.reserve(items.size());
        for (const Item& item : items) {
            Item copy = item;
            if (stored.contains(item.id)) {
                copy.pinned = true;
                matched.insert(item.id);
            }
            marked.append(std::move(copy));
        }
        if (completeness == ResultListCompleteness::partial) {
            logger_.debug("synchronize matching item IDs of a partial list and keep the stored "
                          "IDs (key: %{public}s): %s",
                          storageKey(), describe(sorted(matched)));
            return marked;
        }
        logger_.debug(
            "synchronize all matching item IDs and save to user defaults (key: %{public}s): %s",
            storageKey(), describe(sorted(matched)));
        savePinnedIDs(matched);
        return marked;
    }

    void addPin(const Item& item) {
        const std::lock_guard lock(*mutex_);
        QSet<QString> ids = pinnedIDs();
        if (!ids.contains(item.id)) {
            logger_.debug("add new pinned item ID to user defaults (key: %{public}s): %s",
                          storageKey(), item.id);
            ids.insert(item.id);
        }
        savePinnedIDs(ids);
    }

    void removePin(const Item& item) {
        const std::lock_guard lock(*mutex_);
        QSet<QString> ids = pinnedIDs();
        if (ids.contains(item.id)) {
            logger_.debug("remove existing pinned item ID from user defaults (key: %{public}s): %s",
                          storageKey(), item.id);
            ids.remove(item.id);
        }
        savePinnedIDs(ids);
    }

private:
    static QStringList sorted(const QSet<QString>& ids) {
        QStringList list(ids.cbegin(), ids.cend());
        list.sort();
        return list;
    }
    // ["a", "b"]
    static QString describe(const QStringList& ids) {
        QStringList quoted;
        for (const QString& id : ids)
            quoted.append(u'"' + id + u'"');
        return u'[' + quoted.join(QStringLiteral(", ")) + u']';
    }

    std::shared_ptr<UserDefaults> userDefaults_;
    Logger logger_;
    std::shared_ptr<std::mutex> mutex_;
};

} // namespace mirevale
