#pragma once
// How often each sign that a result needs a look is right: over every scene and option set, the
// results a sign flags that are bad (object eaten or see-through, or backdrop left, above a few per
// cent) against those it flags that are good. A sign that flags good results as often as bad ones
// only teaches users to ignore the marks.

#include <array>
#include <ostream>
#include <vector>

#include "batch/result_flags.hpp"
#include "matte_quality_metrics.hpp"
#include "matte_quality_truth.hpp"

namespace vitrell::matte_quality {

// A result whose eaten-or-translucent or left-over share is above this (per cent) is bad.
inline constexpr double BAD_ABOVE = 3.0;

// Whether the scored result is bad by BAD_ABOVE.
[[nodiscard]] bool is_bad(const MetricValues& values);

class FlagTally {
public:
    // One result: the signs it showed and whether it was bad.
    void add(const std::vector<batch::ResultSign>& signs, bool bad);
    // A table with a row per sign, and one for any sign.
    void print(std::ostream& out, TruthPart part) const;

private:
    struct Counts {
        size_t flagged_bad = 0;
        size_t flagged_good = 0;
    };
    std::array<Counts, batch::ALL_RESULT_SIGNS.size()> per_sign_{};
    Counts any_{};  // results with any sign
    size_t bad_ = 0;
    size_t good_ = 0;
};

}  // namespace vitrell::matte_quality
