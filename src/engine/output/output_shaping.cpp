#include "engine/output/output_shaping.hpp"

#include <algorithm>

#include "engine/output/background_fill.hpp"
#include "engine/output/canvas_fit.hpp"
#include "engine/output/visible_bounds.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell {

RgbaImage shaped_for_output(RgbaImage cutout, const OutputLayout& layout) {
    // A canvas centres the visible content, with the trim's margin when there is one: a product
    // photographed off-centre, or with its background removed on one side only, is centred too.
    RgbaImage image = layout.trim     ? trimmed_to_content(std::move(cutout), *layout.trim)
                      : layout.canvas ? centred_on_content(std::move(cutout))
                                      : std::move(cutout);
    throw_if_stopped();
    if (layout.canvas) image = fitted_into_canvas(image, *layout.canvas, layout.enlarge_to_canvas);
    throw_if_stopped();
    if (layout.background) fill_background(image, *layout.background);
    return image;
}

OutputLayout reduced_by(OutputLayout layout, uint32_t factor) {
    if (factor <= 1) return layout;
    const auto reduced = [factor](uint32_t amount) { return (amount + factor / 2) / factor; };
    if (layout.trim && !layout.trim->percent) layout.trim->amount = reduced(layout.trim->amount);
    if (layout.canvas) {
        layout.canvas = CanvasSize{std::max(1u, reduced(layout.canvas->width)), std::max(1u, reduced(layout.canvas->height))};
    }
    return layout;
}

}  // namespace vitrell
