#pragma once
// How far a writer has come with a file, for a caller that shows it: the engine counts units of
// its own (rows, bands) and knows nothing of who listens.

#include <cstdint>
#include <functional>
#include <mutex>

namespace vitrell {

// `done` of `total` units written. Called one call at a time, from whichever thread finished the
// unit, with `done` rising and reaching `total` once the image data is complete.
using WriteProgress = std::function<void(uint64_t done, uint64_t total)>;

// Counts units finished on any thread and tells `progress` (which may be empty) of each, under a
// lock, so that the counts it is told never go down and never pass `total`.
class WriteProgressCounter {
public:
    WriteProgressCounter(const WriteProgress& progress, uint64_t total) : progress_(progress), total_(total) {}

    void add(uint64_t units = 1);
    // Tells that `done` units are finished in all, when that is more than told before.
    void reach(uint64_t done);
    void finish() { reach(total_); }

private:
    void tell(uint64_t done);  // under the lock

    const WriteProgress& progress_;
    const uint64_t total_;
    uint64_t done_ = 0;
    std::mutex mutex_;
};

}  // namespace vitrell
