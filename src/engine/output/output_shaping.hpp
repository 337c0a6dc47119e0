#pragma once
// The cut-out made into the output the user asked for: trimmed, then fitted into its canvas with its
// visible content centred, then laid over its background colour.

#include "engine/image/rgba_image.hpp"
#include "engine/output/output_layout.hpp"

namespace vitrell {

[[nodiscard]] RgbaImage shaped_for_output(RgbaImage cutout, const OutputLayout& layout);

// The layout for a copy reduced `factor` times, so that its result is the full result reduced: the
// pixel margin and the canvas shrink with it, a margin in per cent stays.
[[nodiscard]] OutputLayout reduced_by(OutputLayout layout, uint32_t factor);

}  // namespace vitrell
