#pragma once
// The background removal with refinements: background enclosed by the object, a background whose
// colour drifts, soft edges. With none asked for, the plain flood-fill matte serves instead.

#include <cstddef>
#include <optional>

#include "engine/image/rgba_image.hpp"
#include "engine/matte/background_surface.hpp"
#include "engine/matte/matte_options.hpp"

namespace vitrell {

struct RefinedMatte {
    RgbaImage image;
    size_t cleared_holes = 0;  // enclosed regions cleared as background
};

// `background` is the colour the mode removes (estimated, white, black, chosen). `refinements` are
// the ones to apply: an automatic choice is resolved before (refinement_choice). With uneven
// handling, `surface` is the drift to follow, estimated beforehand (nothing: no drift worth it).
// `marks` are the regions the user marked: a removed one becomes background, a kept one stays as
// the source shows it, opaque, and no pass reaches through it. With none, and no refinement either,
// the result is the plain flood-fill matte's.
[[nodiscard]] RefinedMatte refined_background_removal(RgbaImage image, Tolerance tolerance, Rgb background,
                                                      const MatteRefinements& refinements,
                                                      const std::optional<BackgroundSurface>& surface,
                                                      const RegionMarks& marks = {});
// The same, estimating the drift itself when uneven handling is asked for.
[[nodiscard]] RefinedMatte refined_background_removal(RgbaImage image, Tolerance tolerance, Rgb background,
                                                      const MatteRefinements& refinements);

}  // namespace vitrell
