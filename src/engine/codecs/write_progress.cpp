#include "engine/codecs/write_progress.hpp"

#include <algorithm>

namespace vitrell {

void WriteProgressCounter::add(uint64_t units) {
    if (!progress_) return;
    const std::lock_guard lock(mutex_);
    // A pass that goes over the rows again (a smaller stream tried after the first) tells nothing more.
    tell(std::min(total_, done_ + units));
}

void WriteProgressCounter::reach(uint64_t done) {
    if (!progress_) return;
    const std::lock_guard lock(mutex_);
    tell(std::min(total_, done));
}

void WriteProgressCounter::tell(uint64_t done) {
    if (done <= done_) return;
    done_ = done;
    progress_(done_, total_);
}

}  // namespace vitrell
