// The preview's background thread: a finished job tells its owner once its completion can be taken,
// and a job that was stopped or gave up tells nothing.

#include "batch/latest_job_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "engine/matte/matte.hpp"
#include "platform/stop_scope.hpp"
#include "support/fixtures.hpp"

namespace vitrell::batch {
namespace {

// Counts the worker's calls of `finished`, and lets a test wait for the first `count` of them.
class FinishedCalls {
public:
    void operator()() {
        std::lock_guard lock(mutex_);
        if (++calls_ == awaited_) reached_.set_value();
    }
    // Waits until `count` calls have come.
    void wait_for(int count) {
        std::future<void> reached;
        {
            std::lock_guard lock(mutex_);
            awaited_ = count;
            reached = reached_.get_future();
            if (calls_ >= count) return;
        }
        reached.wait();
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    int calls_ = 0;
    int awaited_ = 0;
    std::promise<void> reached_;
};

TEST(LatestJobWorker, TellsItsOwnerOnceACompletionWaits) {
    FinishedCalls finished;
    std::vector<LatestJobWorker::Completion> waiting_when_told;
    LatestJobWorker* worker_told = nullptr;
    LatestJobWorker worker([&] {
        waiting_when_told = worker_told->take_completions();
        finished();
    });
    worker_told = &worker;
    std::vector<std::string> ran;
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion { return [&] { ran.push_back("first"); }; });
    finished.wait_for(1);
    for (const LatestJobWorker::Completion& completion : waiting_when_told) completion();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(finished.calls(), 1);
}

TEST(LatestJobWorker, AStoppedJobOrOneThatGaveUpTellsNothing) {
    FinishedCalls finished;
    LatestJobWorker worker([&] { finished(); });
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> ran;
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion {
        started.set_value();
        released.wait();
        return [&] { ran.push_back("stopped"); };
    });
    started.get_future().wait();
    worker.cancel();
    release.set_value();
    std::promise<void> gave_up;
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion {
        gave_up.set_value();
        return {};
    });
    gave_up.get_future().wait();
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion { return [&] { ran.push_back("last"); }; });
    finished.wait_for(1);
    for (const LatestJobWorker::Completion& completion : worker.take_completions()) completion();
    EXPECT_EQ(ran, (std::vector<std::string>{"last"}));
    EXPECT_EQ(finished.calls(), 1);
}

// The job's token is in force while it runs, so the engine's own steps inside it end midway once a
// newer job arrives (a preview's decode or matte of an image the user has moved on from).
TEST(LatestJobWorker, ANewerJobEndsTheEngineStepsOfTheRunningOne) {
    FinishedCalls finished;
    LatestJobWorker worker([&] { finished(); });
    std::promise<void> started;
    std::promise<void> replaced;
    std::atomic<bool> engine_stopped{false};
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion {
        started.set_value();
        replaced.get_future().wait();
        try {
            static_cast<void>(alpha_from_border_flood_fill(testing::solid_rgba(64, 64, {255, 255, 255}), Tolerance{20},
                                                           {255, 255, 255}));
        } catch (const OperationStopped&) {
            engine_stopped = true;
        }
        return {};
    });
    started.get_future().wait();
    worker.submit([&](std::stop_token) -> LatestJobWorker::Completion { return [] {}; });
    replaced.set_value();
    finished.wait_for(1);
    EXPECT_TRUE(engine_stopped);
    EXPECT_FALSE(stop_requested()) << "the job's token is in force on the worker's thread only";
}

}  // namespace
}  // namespace vitrell::batch
