#pragma once
// A few independent tasks of one job spread over the processor cores this process may use, by one
// pool of threads that lives as long as the process, so that a call costs no thread start-up.

#include <cstddef>
#include <functional>

namespace vitrell {

// Cores this process may run on (its affinity where the system tells it), at least 1.
unsigned usable_core_count();

// Runs task(0) .. task(count - 1) on up to `max_threads` threads, the caller's included, and
// returns when every started task has ended. Each task runs once, on whichever thread takes it
// first. After a task throws, no further task starts and the first exception is rethrown. The
// tasks run under the caller's stop token (stop_scope.hpp); once it is stopped no further task
// starts and OperationStopped is thrown.
// Safe to call from several threads at once: the caller always works on its own tasks, so a call
// finishes even while every pool thread is busy with another caller's. Called from inside a task
// (on a pool thread) it runs its tasks inline, one after the other. When no pool thread can be
// started the caller's thread does all the work.
void run_tasks_in_parallel(size_t count, unsigned max_threads, const std::function<void(size_t)>& task);

}  // namespace vitrell
