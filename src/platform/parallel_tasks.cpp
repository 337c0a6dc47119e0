// One pool for the process. A call queues its tasks, wakes as many pool threads as it may use and
// works on its tasks itself; pool threads join any queued call. The caller never waits for a pool
// thread to become free, only for those that joined its call to finish their current task, so
// concurrent callers cannot starve each other into a deadlock.

#include "platform/parallel_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "platform/stop_scope.hpp"

namespace vitrell {

unsigned usable_core_count() {
#ifdef __linux__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// A bound on the pool, whatever callers ask for.
constexpr size_t MAX_POOL_THREADS = 64;

// Set on the pool's own threads: a call from inside a task runs inline.
thread_local bool on_pool_thread = false;

// The tasks of one call, shared by its caller and the pool threads that join it. They run under the
// caller's stop token, and none starts once a stop was requested.
class TaskRun {
public:
    TaskRun(size_t count, const std::function<void(size_t)>& task)
        : count_(count), task_(task), stop_(current_stop_token()) {}

    // Takes and runs tasks until none is left or one has failed.
    void work() {
        const StopScope scope(stop_);
        for (size_t index = next_++; index < count_ && !failed_; index = next_++) {
            try {
                throw_if_stopped();
                task_(index);
            } catch (...) {
                const std::lock_guard lock(failure_mutex_);
                if (!first_failure_) first_failure_ = std::current_exception();
                failed_ = true;
            }
        }
    }

    void rethrow_failure() const {
        if (first_failure_) std::rethrow_exception(first_failure_);
    }

    // Guarded by the pool's mutex.
    size_t helpers_wanted = 0;
    size_t helpers_joined = 0;
    size_t helpers_inside = 0;

private:
    const size_t count_;
    const std::function<void(size_t)>& task_;
    const std::stop_token stop_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> failed_{false};
    std::mutex failure_mutex_;
    std::exception_ptr first_failure_;
};

class TaskPool {
public:
    static TaskPool& instance() {
        static TaskPool pool;
        return pool;
    }

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    ~TaskPool() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void run(TaskRun& run, size_t helpers) {
        {
            const std::lock_guard lock(mutex_);
            start_threads(std::min(helpers, MAX_POOL_THREADS));
            run.helpers_wanted = std::min(helpers, threads_.size());
            if (run.helpers_wanted > 0) waiting_.push_back(&run);
        }
        if (run.helpers_wanted == 1) {
            wake_.notify_one();
        } else if (run.helpers_wanted > 1) {
            wake_.notify_all();
        }
        run.work();
        std::unique_lock lock(mutex_);
        // Every task has been taken: threads that have not joined yet need not.
        std::erase(waiting_, &run);
        left_.wait(lock, [&] { return run.helpers_inside == 0; });
    }

private:
    TaskPool() = default;

    // Called with the mutex held.
    void start_threads(size_t wanted) {
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                return;  // the threads there are share the work
            }
        }
    }

    void serve() {
        on_pool_thread = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            TaskRun* run = waiting_.front();
            if (++run->helpers_joined == run->helpers_wanted) waiting_.pop_front();
            ++run->helpers_inside;
            lock.unlock();
            run->work();
            lock.lock();
            if (--run->helpers_inside == 0) left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;  // a call was queued, or the pool stops
    std::condition_variable left_;  // a pool thread left a call
    std::deque<TaskRun*> waiting_;  // calls that still want helpers, oldest first
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace

void run_tasks_in_parallel(size_t count, unsigned max_threads, const std::function<void(size_t)>& task) {
    TaskRun run(count, task);
    const size_t helpers = std::min<size_t>(count, std::max(1u, max_threads)) - (count > 0 ? 1 : 0);
    if (helpers == 0 || on_pool_thread) {
        run.work();
    } else {
        TaskPool::instance().run(run, helpers);
    }
    run.rethrow_failure();
}

}  // namespace vitrell
