/*
 * Checks that run_tasks_in_parallel calls the task once for each index below the count, and that a
 * throwing task ends the run.
 */
#include "engine/parallel_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace vitrell::testing {
namespace {

TEST(ParallelTasks, RunsEveryTaskExactlyOnce) {
    struct Case {
        size_t count;
        unsigned threads;
    };
    // Included are no tasks, more threads than tasks, and zero threads, with which all five tasks
    // must still run.
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{7, 3}, Case{200, 8}, Case{5, 0}}) {
        SCOPED_TRACE(std::to_string(c.count) + " tasks on " + std::to_string(c.threads));
        // Atomic, because tasks may count from several threads at once.
        std::vector<std::atomic<int>> runs(c.count);
        run_tasks_in_parallel(c.count, c.threads, [&](size_t i) { ++runs[i]; });
        for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "task " << i;
    }
}

TEST(ParallelTasks, AFailingTaskStopsTheRestAndItsExceptionReachesTheCaller) {
    std::atomic<int> started{0};
    try {
        // One thread makes the count exact: tasks 0 to 3 start, then nothing more.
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

}  // namespace
}  // namespace vitrell::testing
