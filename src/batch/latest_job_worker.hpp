#pragma once
// One background thread for work whose newest request is the only one that matters (a preview
// following its settings). A new job replaces a job that has not started and asks the running one
// to stop; what a job produces comes back as a completion that the owner runs on its own thread,
// told by the worker's `finished` callback that one is waiting.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace vitrell::batch {

class LatestJobWorker {
public:
    // What a finished job hands back, run by the owner's thread; empty when the job gave up.
    using Completion = std::function<void()>;
    // Runs on the worker thread with the token in force (platform/stop_scope.hpp), so long engine
    // steps end midway once it is stopped; it must not throw.
    using Job = std::function<Completion(std::stop_token)>;

    // `finished` runs on the worker thread after each completion it leaves, outside its lock; it
    // must be safe to call from there.
    explicit LatestJobWorker(std::function<void()> finished = {});
    // Asks the running job to stop and waits for it.
    ~LatestJobWorker();
    LatestJobWorker(const LatestJobWorker&) = delete;
    LatestJobWorker& operator=(const LatestJobWorker&) = delete;

    void submit(Job job);
    // Drops the job that has not started and asks the running one to stop.
    void cancel();
    // The completions of the jobs finished since the last call, oldest first.
    [[nodiscard]] std::vector<Completion> take_completions();
    // A job waits, runs, or left a completion not yet taken.
    [[nodiscard]] bool busy() const;

private:
    void run(std::stop_token thread_stop);

    const std::function<void()> finished_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Job> pending_;
    std::stop_source running_stop_;
    bool running_ = false;
    std::vector<Completion> completions_;
    std::jthread thread_;  // last: it starts after the state above exists and stops before it goes
};

}  // namespace vitrell::batch
