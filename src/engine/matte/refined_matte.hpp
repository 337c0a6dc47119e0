#pragma once
// The background removal with refinements: background enclosed by the object, a background whose
// colour drifts, soft edges. With none asked for, the plain flood-fill matte serves instead.

#include <cstddef>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell {

struct RefinedMatte {
    RgbaImage image;
    size_t cleared_holes = 0;  // enclosed regions cleared as background
};

// `background` is the colour the mode removes (estimated, white, black, chosen); with an uneven
// background it is where the local estimate starts from, at the border.
[[nodiscard]] RefinedMatte refined_background_removal(RgbaImage image, Tolerance tolerance, Rgb background,
                                                      const MatteRefinements& refinements);
// `refinements` are the ones to apply: an automatic choice is resolved before (refinement_choice).

}  // namespace vitrell
