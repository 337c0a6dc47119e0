#include "platform/parallel_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vitrell::testing {
namespace {

TEST(ParallelTasks, RunsEveryTaskExactlyOnce) {
    struct Case {
        size_t count;
        unsigned threads;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{7, 3}, Case{200, 8}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.count) + " tasks on " + std::to_string(c.threads));
        std::vector<std::atomic<int>> runs(c.count);
        run_tasks_in_parallel(c.count, c.threads, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
    }
}

TEST(ParallelTasks, AFailingTaskStopsTheRestAndItsExceptionReachesTheCaller) {
    std::atomic<int> started{0};
    try {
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
    for (int call = 0; call < 30; ++call) run_tasks_in_parallel(9, 3, [&](size_t) { ++good_runs; });
    failing.join();
    EXPECT_EQ(good_runs.load(), 30 * 9);
}

#ifdef __linux__
size_t thread_count() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoul(line.substr(8));
    }
    return 0;
}

TEST(ParallelTasks, ThreadsAreStartedOnceAndReused) {
    run_tasks_in_parallel(4, 4, [](size_t) {});
    const size_t after_first_call = thread_count();
    EXPECT_GT(after_first_call, 1u) << "the pool's threads outlive the call";
    for (int call = 0; call < 50; ++call) run_tasks_in_parallel(4, 4, [](size_t) {});
    EXPECT_EQ(thread_count(), after_first_call);
}
#endif

}  // namespace
}  // namespace vitrell::testing
