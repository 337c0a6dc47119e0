#pragma once
// What happens to a cut-out between the matte and the encoder: trimmed to what is visible, fitted
// into a canvas of fixed size, laid over a colour. All of it off by default: the cut-out is written
// as the matte left it.

#include <cstdint>
#include <optional>

#include "engine/image/rgba_image.hpp"

namespace vitrell {

// Space left around the visible content: pixels, or per cent of the content's longer side (so that
// it keeps its proportion when the result is scaled into a canvas).
struct Margin {
    uint32_t amount = 0;
    bool percent = false;
    friend bool operator==(const Margin&, const Margin&) = default;
};

struct CanvasSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

struct OutputLayout {
    std::optional<Margin> trim{};        // crop to the visible content plus this margin
    std::optional<CanvasSize> canvas{};  // centred in a canvas of this size
    bool enlarge_to_canvas = false;      // a small content is scaled up to fill the canvas too
    std::optional<Rgb> background{};     // composited over this colour; transparent when none

    [[nodiscard]] bool any() const { return trim || canvas || background; }
    friend bool operator==(const OutputLayout&, const OutputLayout&) = default;
};

}  // namespace vitrell
