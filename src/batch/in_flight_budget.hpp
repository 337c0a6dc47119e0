#pragma once
// How many files of a run are open at once, bounded by the RGBA bytes their pixels take: small
// images run side by side, while a large photo runs alone and has every core to itself.

#include <cstdint>
#include <filesystem>
#include <limits>

namespace vitrell::batch {

// RGBA bytes that the files of one run may hold at once: about 16 megapixels, far below any
// machine's memory even with each file's working copies, and above most clip art many times over.
inline constexpr uint64_t IN_FLIGHT_RGBA_BUDGET = uint64_t{64} << 20;

// What a file admitted without a size from its header counts for: the whole budget, so that it
// runs alone however large it turns out to be.
inline constexpr uint64_t UNKNOWN_RGBA_BYTES = std::numeric_limits<uint64_t>::max();

// width * height * 4 of the file's first frame as its header states it, or UNKNOWN_RGBA_BYTES when
// the header cannot be read.
[[nodiscard]] uint64_t estimated_rgba_bytes(const std::filesystem::path& source);

// The bytes of the files being worked on (the caller guards it). A file fits when its bytes join those in flight within
// the limit, or when nothing is in flight: one file larger than the limit still runs, alone.
class InFlightBytes {
public:
    explicit InFlightBytes(uint64_t limit) : limit_(limit) {}

    [[nodiscard]] bool fits(uint64_t bytes) const {
        return in_flight_ == 0 || (in_flight_ <= limit_ && bytes <= limit_ - in_flight_);
    }
    // Only for bytes that fit: the sum then stays within the limit or is one file's alone.
    void add(uint64_t bytes) { in_flight_ += bytes; }
    void remove(uint64_t bytes) { in_flight_ -= bytes; }

private:
    uint64_t limit_;
    uint64_t in_flight_ = 0;
};

}  // namespace vitrell::batch
