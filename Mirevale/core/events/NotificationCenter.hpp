#pragma once

#include "core/events/Notification.hpp"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mirevale {

// Named notifications between parts that do not know each other. Build it on
// the main thread: observers run there, synchronously inside post(); a post from
// another thread is handed to the main thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Keeps one observer registered for as long as it lives.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept;
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation();

        void cancel();
        bool isActive() const;

    private:
        friend class NotificationCenter;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, std::uint64_t id);

        std::weak_ptr<Registry> registry_;
        std::uint64_t id_ = 0;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    [[nodiscard]] Observation addObserver(const QString& name, Handler handler);
    void post(Notification notification);
    void post(const QString& name, std::any object = {});

private:
    std::shared_ptr<Observation::Registry> registry_;
    std::unique_ptr<QObject> context_;
};

} // namespace mirevale
