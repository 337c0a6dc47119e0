/*
 * Checks run_tasks_in_parallel, which calls a function once for each index below a count, and
 * StopScope, which puts a stop token in force for the current thread. Tasks record their runs in
 * atomic counters, which the caller reads after the call has returned. A stop reaches the caller
 * as OperationStopped and a failing task as its own exception. Later tests cover calls that
 * overlap or nest, and the reuse of threads between calls.
 */
#include "platform/parallel_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/stop_scope.hpp"

namespace vitrell::testing {
namespace {

TEST(ParallelTasks, RunsEveryTaskExactlyOnce) {
    struct Case {
        size_t count;
        unsigned threads;
    };
    // The edge cases are no tasks at all, more threads than tasks, and a thread count of 0, which
    // must still run all five tasks.
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{7, 3}, Case{200, 8}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.count) + " tasks on " + std::to_string(c.threads));
        std::vector<std::atomic<int>> runs(c.count);
        run_tasks_in_parallel(c.count, c.threads, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
    }
}

// The caller's stop token reaches the tasks on every thread; once it is stopped no task starts.
TEST(ParallelTasks, TasksRunUnderTheCallersStopAndNoneStartsAfterIt) {
    std::stop_source stop;
    const StopScope scope(stop.get_token());
    std::atomic<int> started{0};
    std::atomic<int> saw_stop{0};
    EXPECT_THROW(run_tasks_in_parallel(1000, 4,
                                       [&](size_t i) {
                                           ++started;
                                           // The task that requests the stop asks stop_requested
                                           // right afterwards on its own thread, which guarantees
                                           // at least one sighting whichever thread it runs on.
                                           if (i == 3) stop.request_stop();
                                           if (stop_requested()) ++saw_stop;
                                       }),
                 OperationStopped);
    // Tasks taken before the stop may still finish; every task that ran after it saw it.
    EXPECT_LT(started.load(), 1000);
    EXPECT_GE(saw_stop.load(), 1);

    // The token is still in force and already stopped, so this call must throw without running
    // even its first task.
    std::atomic<int> ran_after{0};
    EXPECT_THROW(run_tasks_in_parallel(10, 4, [&](size_t) { ++ran_after; }), OperationStopped);
    EXPECT_EQ(ran_after.load(), 0);
}

TEST(StopScope, PutsItsTokenInForceOnItsThreadOnlyAndRestoresTheOneBefore) {
    std::stop_source outer;
    std::stop_source inner;
    inner.request_stop();
    EXPECT_FALSE(stop_requested());
    {
        const StopScope outer_scope(outer.get_token());
        {
            const StopScope inner_scope(inner.get_token());
            EXPECT_THROW(throw_if_stopped(), OperationStopped);
            // Starts as true so that the check fails unless the thread really stores its own
            // answer.
            bool other_thread_saw_stop = true;
            std::thread([&] { other_thread_saw_stop = stop_requested(); }).join();
            EXPECT_FALSE(other_thread_saw_stop);
        }
        // The inner scope has ended, and the outer token, not yet stopped, is in force again.
        EXPECT_NO_THROW(throw_if_stopped());
        outer.request_stop();
        EXPECT_TRUE(stop_requested());
    }
    EXPECT_FALSE(stop_requested());
}

TEST(ParallelTasks, AFailingTaskStopsTheRestAndItsExceptionReachesTheCaller) {
    std::atomic<int> started{0};
    try {
        // With one thread the tasks run in index order, so 0 to 3 start and nothing after the
        // failure does: exactly 4.
        run_tasks_in_parallel(1000, 1, [&](size_t i) {
            ++started;
            if (i == 3) throw std::runtime_error("task 3 failed");
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "task 3 failed");
    }
    EXPECT_EQ(started.load(), 4);
}

TEST(ParallelTasks, ConcurrentCallersEachGetAllTheirTasksRun) {
    constexpr size_t CALLERS = 6;
    constexpr size_t CALLS = 40;
    constexpr size_t TASKS = 17;
    std::vector<std::atomic<int>> runs(CALLERS * CALLS * TASKS);
    {
        std::vector<std::jthread> callers;
        for (size_t caller = 0; caller < CALLERS; ++caller) {
            callers.emplace_back([&, caller] {
                for (size_t call = 0; call < CALLS; ++call) {
                    // Gives each call its own 17 counters: caller 2, call 5 starts at (2 * 40 + 5)
                    // * 17 = 1445. A task run twice, or run for the wrong call, shows up as a
                    // count other than 1.
                    const size_t first = (caller * CALLS + call) * TASKS;
                    run_tasks_in_parallel(TASKS, 4, [&](size_t i) { ++runs[first + i]; });
                }
            });
        }
    }
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(ParallelTasks, ATaskMayRunTasksOfItsOwn) {
    constexpr size_t OUTER = 8;
    constexpr size_t INNER = 5;
    std::vector<std::atomic<int>> runs(OUTER * INNER);
    run_tasks_in_parallel(OUTER, 4, [&](size_t outer) {
        // The inner call is made from a thread already busy with an outer task, so it must finish
        // even when the other threads are occupied too.
        run_tasks_in_parallel(INNER, 4, [&](size_t inner) { ++runs[outer * INNER + inner]; });
    });
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
}

TEST(ParallelTasks, AFailureInOneCallLeavesTheOthersAlone) {
    std::atomic<int> good_runs{0};
    std::jthread failing([] {
        for (int call = 0; call < 30; ++call) {
            EXPECT_THROW(run_tasks_in_parallel(9, 3, [](size_t i) { if (i == 4) throw std::runtime_error("x"); }),
                         std::runtime_error);
        }
    });
    // Runs while the other thread's calls keep failing; an exception or early end leaking across
    // would lose some of the 30 * 9 = 270 runs.
    for (int call = 0; call < 30; ++call) run_tasks_in_parallel(9, 3, [&](size_t) { ++good_runs; });
    failing.join();
    EXPECT_EQ(good_runs.load(), 30 * 9);
}

#ifdef __linux__
size_t thread_count() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the eight characters of "Threads:"; stoul passes over the blank space before the
        // number.
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    }
    return 0;
}

TEST(ParallelTasks, ThreadsAreStartedOnceAndReused) {
    run_tasks_in_parallel(4, 4, [](size_t) {});
    // Measured after a first call, so threads started by earlier tests are already included and
    // only growth over the next 50 calls matters.
    const size_t after_first_call = thread_count();
    EXPECT_GT(after_first_call, 1u) << "the pool's threads outlive the call";
    for (int call = 0; call < 50; ++call) run_tasks_in_parallel(4, 4, [](size_t) {});
    EXPECT_EQ(thread_count(), after_first_call);
}
#endif

}  // namespace
}  // namespace vitrell::testing
