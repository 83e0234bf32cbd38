#pragma once

#include "core/Cancellable.hpp"
#include "core/TaskQueue.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace mirevale {

// A deferred, one-shot stream: nothing happens until a subscriber attaches;
// then a step runs for that subscription and is handed a subject, through
// which it sends values and then one completion (nothing, or an error).
//
// The subscriber is attached to its subject before the step runs, so nothing
// the step sends can be lost. subscribeOn() runs the step on a queue;
// receiveOn() delivers each value and the completion on a queue. Cancelling
// takes effect at the delivery: a value or completion still queued when the
// subscription is cancelled is dropped. Cancel on the receiving queue's thread
// for that guarantee to hold without a race.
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
                if (!receiver->cancelled.load() && receiver->receiveValue)
                    receiver->receiveValue(std::move(value));
            });
        }
        void finish() { complete(std::nullopt); }
        void fail(Error error) { complete(Completion(std::move(error))); }

        bool isCompleted() const { return completed_.load(); }

    private:
        friend class OneShotPublisher;
        struct Receiver {
            ValueHandler receiveValue;
            CompletionHandler receiveCompletion;
            std::shared_ptr<TaskQueue> queue;
            std::atomic<bool> cancelled{false};
        };

        explicit Subject(std::shared_ptr<Receiver> receiver)
            : receiver_(std::move(receiver)) {}

        void complete(Completion completion) {
            if (completed_.exchange(true))
                return;
            // Held shared, so the task stays cheap to copy into the queue.
            post([receiver = receiver_,
                  completion = std::make_shared<const Completion>(std::move(completion))]() {
                if (!receiver->cancelled.load() && receiver->receiveCompletion)
                    receiver->receiveCompletion(*completion);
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
        auto receiver = std::make_shared<typename Subject::Receiver>();
        receiver->receiveValue = std::move(receiveValue);
        receiver->receiveCompletion = std::move(receiveCompletion);
        receiver->queue = receiveQueue_;
        std::shared_ptr<Subject> subject(new Subject(receiver));

        auto subscribe = [step = step_, subject]() { step(subject); };
        if (subscribeQueue_)
            subscribeQueue_->async(std::move(subscribe));
        else
            subscribe();

        return Cancellable([weak = std::weak_ptr(receiver)]() {
            if (const auto receiver = weak.lock())
                receiver->cancelled.store(true);
        });
    }

private:
    SubscribeStep step_;
    std::shared_ptr<TaskQueue> subscribeQueue_;
    std::shared_ptr<TaskQueue> receiveQueue_;
};

} // namespace mirevale
