#include "core/events/NotificationCenter.hpp"

#include <QMetaObject>
#include <QThread>
#include <algorithm>

namespace mirevale {

struct NotificationCenter::Observation::Registry {
    struct Entry {
        std::uint64_t id;
        QString name;
        Handler handler;
        bool active = true;
    };

    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextID = 1;

    void remove(std::uint64_t id) {
        const std::lock_guard lock(mutex);
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [id](const auto& entry) { return entry->id == id; });
        if (found == entries.end())
            return;
        (*found)->active = false; // a delivery in progress skips it from now on
        entries.erase(found);
    }
};

NotificationCenter::Observation::Observation(std::weak_ptr<Registry> registry, std::uint64_t id)
    : registry_(std::move(registry))
    , id_(id) {}

NotificationCenter::Observation::Observation(Observation&& other) noexcept
    : registry_(std::move(other.registry_))
    , id_(std::exchange(other.id_, 0)) {}

NotificationCenter::Observation&
NotificationCenter::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        registry_ = std::move(other.registry_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

NotificationCenter::Observation::~Observation() {
    cancel();
}

void NotificationCenter::Observation::cancel() {
    if (const auto registry = registry_.lock())
        registry->remove(id_);
    registry_.reset();
    id_ = 0;
}

bool NotificationCenter::Observation::isActive() const {
    const auto registry = registry_.lock();
    if (!registry)
        return false;
    const std::lock_guard lock(registry->mutex);
    return std::any_of(registry->entries.begin(), registry->entries.end(),
                       [this](const auto& entry) { return entry->id == id_; });
}

NotificationCenter::NotificationCenter()
    : registry_(std::make_shared<Observation::Registry>())
    , context_(std::make_unique<QObject>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Observation NotificationCenter::addObserver(const QString& name,
                                                                Handler handler) {
    const std::lock_guard lock(registry_->mutex);
    const std::uint64_t id = registry_->nextID++;
    registry_->entries.push_back(std::make_shared<Observation::Registry::Entry>(
        Observation::Registry::Entry{id, name, std::move(handler)}));
    return Observation(registry_, id);
}

void NotificationCenter::post(const QString& name, std::any object) {
    post(Notification{name, std::move(object)});
}

void NotificationCenter::post(Notification notification) {
    if (QThread::currentThread() != context_->thread()) {
        QMetaObject::invokeMethod(
            context_.get(),
            [this, notification = std::move(notification)]() mutable {
                post(std::move(notification));
            },
            Qt::QueuedConnection);
        return;
    }
    // Observers added while this one is delivered wait for the next post; those
    // removed meanwhile are skipped.
    std::vector<std::shared_ptr<Observation::Registry::Entry>> receivers;
    {
        const std::lock_guard lock(registry_->mutex);
        for (const auto& entry : registry_->entries)
            if (entry->name == notification.name)
                receivers.push_back(entry);
    }
    for (const auto& entry : receivers) {
        bool active;
        {
            const std::lock_guard lock(registry_->mutex);
            active = entry->active;
        }
        if (active)
            entry->handler(notification);
    }
}

} // namespace mirevale
