#pragma once
// The channel from the worker thread to the window: unbounded, first in first out, read without
// waiting. Its mutex is the only lock in the program.

#include <deque>
#include <mutex>
#include <optional>

#include "batch/batch_records.hpp"

namespace vitrell::batch {

class RecordChannel {
public:
    void put(BatchRecord record) {
        std::lock_guard lock(mutex_);
        records_.push_back(std::move(record));
    }

    [[nodiscard]] std::optional<BatchRecord> try_take() {
        std::lock_guard lock(mutex_);
        if (records_.empty()) return std::nullopt;
        BatchRecord record = std::move(records_.front());
        records_.pop_front();
        return record;
    }

private:
    std::mutex mutex_;
    std::deque<BatchRecord> records_;
};

}  // namespace vitrell::batch
