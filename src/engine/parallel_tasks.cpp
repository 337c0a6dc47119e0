/*
 * Runs indexed tasks on helper threads plus the calling thread, all drawing from one atomic
 * counter, so each index is handed out at most once. After a failure no new task starts, running
 * ones finish, and the first recorded exception is rethrown to the caller.
 */
#include "engine/parallel_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace vitrell {

unsigned usable_core_count() {
#ifdef __linux__
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    }
#endif
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

void run_tasks_in_parallel(size_t count, unsigned max_threads, const std::function<void(size_t)>& task) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first_failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        for (size_t index = next++; index < count && !failed; index = next++) {
            try {
                task(index);
            } catch (...) {
                const std::lock_guard lock(failure_mutex);
                if (!first_failure) first_failure = std::current_exception();
                failed = true;
            }
        }
    };

    // The caller is one of the workers: 3 tasks with 8 threads allowed start 2 helpers, and 0
    // tasks start none.
    const size_t helpers = std::min<size_t>(count, std::max(1u, max_threads)) - (count > 0 ? 1 : 0);
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, share the work
        }
    }
    work();
    // Joining must come before first_failure is read without the lock, and before the locals that
    // the workers hold by reference go away.
    threads.clear();  // joins
    if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace vitrell
