/*
 * Keeps at most one job waiting and runs jobs one at a time on a single thread, passing results
 * back through a queue that the owner empties. The mutex guards the waiting job, the running job's
 * stop source, the running flag and the queue, while jobs and the callback run outside it.
 */
#include "batch/latest_job_worker.hpp"

#include <utility>

#include "platform/stop_scope.hpp"

namespace vitrell::batch {

LatestJobWorker::LatestJobWorker(std::function<void()> finished)
    : finished_(std::move(finished)), thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

LatestJobWorker::~LatestJobWorker() {
    cancel();
    // cancel() has to come first: the wait in run() still returns true after a stop if a job is
    // pending, and would start it. The jthread's own destructor then joins.
    thread_.request_stop();
}

void LatestJobWorker::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(job);
        // Before the first job this stops a source that no job uses, which is harmless.
        running_stop_.request_stop();
    }
    wake_.notify_one();
}

void LatestJobWorker::cancel() {
    std::lock_guard lock(mutex_);
    pending_.reset();
    running_stop_.request_stop();
}

std::vector<LatestJobWorker::Completion> LatestJobWorker::take_completions() {
    std::lock_guard lock(mutex_);
    return std::exchange(completions_, {});
}

bool LatestJobWorker::busy() const {
    std::lock_guard lock(mutex_);
    return pending_.has_value() || running_ || !completions_.empty();
}

void LatestJobWorker::run(std::stop_token thread_stop) {
    while (true) {
        Job job;
        std::stop_token job_stop;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, thread_stop, [this] { return pending_.has_value(); })) return;
            job = std::move(*pending_);
            pending_.reset();
            // A stop source cannot be reset, so each job gets a new one. Replacing it under the
            // lock that takes the job means a submit or cancel finds the job either pending or
            // stoppable.
            running_stop_ = std::stop_source();
            job_stop = running_stop_.get_token();
            running_ = true;
        }
        Completion completion;
        {
            // The engine's steps see the token too, so a newer job ends this one midway.
            const StopScope stop_scope(job_stop);
            completion = job(job_stop);
        }
        bool left = false;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            // The token is checked under the lock, so a job cancelled or replaced before this
            // point leaves nothing, even if it ran to its end. A completion already queued
            // survives a later cancel.
            left = completion && !job_stop.stop_requested();
            if (left) completions_.push_back(std::move(completion));
        }
        // Called without the lock, so the callback may itself call take_completions() or busy().
        if (left && finished_) finished_();
    }
}

}  // namespace vitrell::batch
