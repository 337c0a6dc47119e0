#pragma once
// The signs that a written result needs a look, read off what the removal reports about its matte
// (no second pass over the file). A batch user cannot look at hundreds of results; a file that
// shows any of these signs is marked for review, and the log says why.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/processor.hpp"

namespace vitrell::batch {

// In the order the log names them.
enum class ResultSign {
    no_clear_backdrop,       // the automatic mode's border colour is shared by few border pixels
    backdrop_drift_ignored,  // the backdrop drifts and was compared with one colour
    almost_all_removed,      // every or almost every pixel became transparent
    nothing_removed,         // no or almost no pixel became transparent
    object_at_border,        // much of the image's outer ring was kept: a cut-off object, or backdrop left
    holes_cleared,           // several regions enclosed by the object were cleared
    edge_translucent,        // soft edges left a large share of what was kept see-through
};

inline constexpr std::array<ResultSign, 7> ALL_RESULT_SIGNS = {
    ResultSign::no_clear_backdrop, ResultSign::backdrop_drift_ignored, ResultSign::almost_all_removed,
    ResultSign::nothing_removed,   ResultSign::object_at_border,       ResultSign::holes_cleared,
    ResultSign::edge_translucent,
};

// The thresholds were chosen on the truth set's tuning part (bench/matte_quality_flags.hpp): for
// each sign the most inclusive one whose flagged results are bad at least 55% of the time. A sign
// that no threshold made right most of the time would not be here.
// Below this share of transparent pixels a removal took (almost) nothing away.
inline constexpr double NOTHING_REMOVED_BELOW = 0.01;
// Above this share it took (almost) everything.
inline constexpr double ALL_REMOVED_ABOVE = 0.95;
// At least this share of the outer ring kept.
inline constexpr double BORDER_KEPT_FROM = 0.25;
// At least this many enclosed regions cleared: a single one (the inside of an o) is usually right.
inline constexpr size_t HOLES_CLEARED_FROM = 2;
// At least this share of the kept pixels translucent, with soft edges.
inline constexpr double TRANSLUCENT_FROM = 0.20;

// Every sign the result shows, in the order of ALL_RESULT_SIGNS: any marks the file for review.
// Without a background removal only a wholly transparent result is a sign.
[[nodiscard]] std::vector<ResultSign> result_signs(const ProcessedImage& processed);

// The sign in words a user understands, with this result's figures, for the log's "注意：" line.
[[nodiscard]] std::string sign_text(ResultSign sign, const ProcessedImage& processed);

// A short English name, for the scorer's tables.
[[nodiscard]] std::string_view sign_name(ResultSign sign);

// "需检查 N 个": the tally's words for the files marked for review.
[[nodiscard]] std::string review_count_text(int count);

}  // namespace vitrell::batch
