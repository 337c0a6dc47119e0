#include "engine/output/output_shaping.hpp"

#include "engine/output/background_fill.hpp"
#include "engine/output/canvas_fit.hpp"
#include "engine/output/visible_bounds.hpp"

namespace vitrell {

RgbaImage shaped_for_output(RgbaImage cutout, const OutputLayout& layout) {
    RgbaImage image = layout.trim ? trimmed_to_content(std::move(cutout), *layout.trim) : std::move(cutout);
    if (layout.canvas) image = fitted_into_canvas(image, *layout.canvas, layout.enlarge_to_canvas);
    if (layout.background) fill_background(image, *layout.background);
    return image;
}

}  // namespace vitrell
