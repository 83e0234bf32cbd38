#include "git/WorkerThread.hpp"

#include <system_error>
#include <utility>

namespace mirevale::git {
namespace {

void* runWork(void* context) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(context));
    (*work)();
    return nullptr;
}

// Sanitizers need far more stack than the code itself; they keep the default.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool KeepDefaultStack = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool KeepDefaultStack = true;
#else
constexpr bool KeepDefaultStack = false;
#endif
#else
constexpr bool KeepDefaultStack = false;
#endif

struct ThreadAttributes {
    ThreadAttributes() {
        if (pthread_attr_init(&value) != 0)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        if (!KeepDefaultStack)
            pthread_attr_setstacksize(&value, WorkerThread::StackSize);
    }
    ~ThreadAttributes() { pthread_attr_destroy(&value); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    pthread_attr_t value;
};

} // namespace

WorkerThread::WorkerThread(std::function<void()> work) {
    ThreadAttributes attributes;
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    if (const int failure = pthread_create(&thread_, &attributes.value, runWork, owned.get()))
        throw std::system_error(failure, std::generic_category(), "pthread_create");
    // The thread owns the work now.
    (void)owned.release();
    joinable_ = true;
}

WorkerThread::WorkerThread(WorkerThread&& other) noexcept
    : thread_(other.thread_)
    , joinable_(std::exchange(other.joinable_, false)) {}

WorkerThread::~WorkerThread() {
    if (joinable_)
        pthread_join(thread_, nullptr);
}

} // namespace mirevale::git
