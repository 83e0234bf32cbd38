#pragma once

#include "core/support/Cancellable.hpp"
#include "core/support/TaskQueue.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace mirevale {

// A deferred, one-shot stream: nothing happens until a subscriber attaches;
// then a step runs for that subscription and is handed a subject, through
// which it sends values and then one completion (nothing, or an error).
//
// The subscriber is attached to its subject before the step runs, so nothing
// the step sends can be lost. subscribeOn() runs the step on a queue;
// receiveOn() delivers each value and the completion on a queue.
//
// Cancelling releases the handlers at once, with whatever they hold, though
// the step's work goes on: a value or completion not yet delivered is
// dropped. Cancel may be called on any thread; when a handler is running on
// another thread at that moment, cancel waits for it to return, so once
// cancel has returned no handler runs and the handlers are gone. (A handler
// must therefore not wait for the thread that cancels.) A handler may cancel
// its own subscription; the handlers are then released as it returns. After
// the completion has been delivered the handlers are released too.
template <class Value, class Error> class OneShotPublisher {
public:
    using Completion = std::optional<Error>; // nothing: finished normally
    using ValueHandler = std::function<void(Value)>;
    using CompletionHandler = std::function<void(Completion)>;

    // One subscription's end of the stream. Send from one thread at a time;
    // anything sent after the completion is dropped.
    class Subject {
    public:
        void send(Value value) {
            if (completed_.load())
                return;
            post([receiver = receiver_, value = std::move(value)]() mutable {
                receiver->deliver(
                    [&value](const Handlers& handlers) { handlers.receiveValue(std::move(value)); },
                    false);
            });
        }
        void finish() { complete(std::nullopt); }
        void fail(Error error) { complete(Completion(std::move(error))); }

        bool isCompleted() const { return completed_.load(); }
        // Whether anyone may still receive what is sent: false once the
        // subscriber cancelled or the completion was delivered.
        bool hasSubscriber() const { return receiver_->isAttached(); }

    private:
        friend class OneShotPublisher;
        struct Handlers {
            ValueHandler receiveValue;
            CompletionHandler receiveCompletion;
        };

        // The subscriber's side: its handlers until they are released, and
        // the deliveries running now, so that cancel can wait for them.
        class Receiver {
        public:
            Receiver(Handlers handlers, std::shared_ptr<TaskQueue> queue)
                : queue(std::move(queue))
                , handlers_(std::make_shared<const Handlers>(std::move(handlers))) {}

            // Calls the handlers unless they were released; the last delivery
            // (the completion) releases them.
            template <class Call> void deliver(const Call& call, bool last) {
                std::shared_ptr<const Handlers> handlers;
                {
                    const std::lock_guard lock(mutex_);
                    if (!handlers_)
                        return;
                    handlers = last ? std::move(handlers_) : handlers_;
                    delivering_.push_back(std::this_thread::get_id());
                }
                const Running running(*this);
                call(*handlers);
                // Released here, before cancel may return, if it was called meanwhile.
                handlers.reset();
            }

            bool isAttached() const {
                const std::lock_guard lock(mutex_);
                return handlers_ != nullptr;
            }

            void cancel() {
                std::shared_ptr<const Handlers> released;
                std::unique_lock lock(mutex_);
                released = std::move(handlers_);
                const auto self = std::this_thread::get_id();
                finished_.wait(lock, [&] {
                    return std::all_of(delivering_.cbegin(), delivering_.cend(),
                                       [&self](std::thread::id id) { return id == self; });
                });
                lock.unlock();
                // Whatever the handlers hold goes here, outside the lock.
            }

            const std::shared_ptr<TaskQueue> queue;

        private:
            // Marks the end of one delivery, however the handler ends.
            class Running {
            public:
                explicit Running(Receiver& receiver)
                    : receiver_(receiver) {}
                Running(const Running&) = delete;
                Running& operator=(const Running&) = delete;
                ~Running() {
                    {
                        const std::lock_guard lock(receiver_.mutex_);
                        auto& delivering = receiver_.delivering_;
                        delivering.erase(std::find(delivering.begin(), delivering.end(),
                                                   std::this_thread::get_id()));
                    }
                    receiver_.finished_.notify_all();
                }

            private:
                Receiver& receiver_;
            };

            mutable std::mutex mutex_;
            std::condition_variable finished_;
            std::shared_ptr<const Handlers> handlers_; // null once released
            std::vector<std::thread::id> delivering_;  // one entry per delivery running
        };

        explicit Subject(std::shared_ptr<Receiver> receiver)
            : receiver_(std::move(receiver)) {}

        void complete(Completion completion) {
            if (completed_.exchange(true))
                return;
            // Held shared, so the task stays cheap to copy into the queue.
            post([receiver = receiver_,
                  completion = std::make_shared<const Completion>(std::move(completion))]() {
                receiver->deliver(
                    [&completion](const Handlers& handlers) {
                        handlers.receiveCompletion(*completion);
                    },
                    true);
            });
        }

        // Runs the task on the receiving queue, or here when there is none.
        template <class Task> void post(Task task) {
            if (receiver_->queue)
                receiver_->queue->async(std::move(task));
            else
                task();
        }

        std::shared_ptr<Receiver> receiver_;
        std::atomic<bool> completed_{false};
    };

    // Runs once per subscription.
    using SubscribeStep = std::function<void(std::shared_ptr<Subject>)>;

    explicit OneShotPublisher(SubscribeStep step)
        : step_(std::move(step)) {}

    OneShotPublisher subscribeOn(std::shared_ptr<TaskQueue> queue) const {
        OneShotPublisher copy = *this;
        copy.subscribeQueue_ = std::move(queue);
        return copy;
    }
    OneShotPublisher receiveOn(std::shared_ptr<TaskQueue> queue) const {
        OneShotPublisher copy = *this;
        copy.receiveQueue_ = std::move(queue);
        return copy;
    }

    [[nodiscard]] Cancellable sink(ValueHandler receiveValue,
                                   CompletionHandler receiveCompletion) const {
        // A missing handler does nothing.
        if (!receiveValue)
            receiveValue = [](Value) {};
        if (!receiveCompletion)
            receiveCompletion = [](Completion) {};
        auto receiver = std::make_shared<typename Subject::Receiver>(
            typename Subject::Handlers{std::move(receiveValue), std::move(receiveCompletion)},
            receiveQueue_);
        std::shared_ptr<Subject> subject(new Subject(receiver));

        auto subscribe = [step = step_, subject]() { step(subject); };
        if (subscribeQueue_)
            subscribeQueue_->async(std::move(subscribe));
        else
            subscribe();

        return Cancellable([weak = std::weak_ptr(receiver)]() {
            if (const auto receiver = weak.lock())
                receiver->cancel();
        });
    }

private:
    SubscribeStep step_;
    std::shared_ptr<TaskQueue> subscribeQueue_;
    std::shared_ptr<TaskQueue> receiveQueue_;
};

} // namespace mirevale
