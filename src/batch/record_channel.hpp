#pragma once
// The channel from the worker thread to the window: unbounded, first in first out, read without
// waiting. Its lock is held only while a record goes in or out, and nothing else is locked under
// it. Each record put calls the channel's `arrived` (on the putting thread, after the lock), so the
// reader can be woken instead of looking for records on a timer.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "batch/batch_records.hpp"

namespace vitrell::batch {

class RecordChannel {
public:
    // `arrived` must be safe to call from any thread.
    explicit RecordChannel(std::function<void()> arrived = {}) : arrived_(std::move(arrived)) {}

    void put(BatchRecord record) {
        {
            std::lock_guard lock(mutex_);
            records_.push_back(std::move(record));
        }
        if (arrived_) arrived_();
    }

    [[nodiscard]] std::optional<BatchRecord> try_take() {
        std::lock_guard lock(mutex_);
        if (records_.empty()) return std::nullopt;
        BatchRecord record = std::move(records_.front());
        records_.pop_front();
        return record;
    }

private:
    const std::function<void()> arrived_;
    std::mutex mutex_;
    std::deque<BatchRecord> records_;
};

}  // namespace vitrell::batch
