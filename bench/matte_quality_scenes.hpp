#pragma once
// The scenes the matte scorer hands the engine: a truth foreground composited straight over a
// backdrop made here, deterministically, with a margin of backdrop all round so that the image's
// border shows only backdrop.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/image/rgba_image.hpp"
#include "matte_quality_truth.hpp"

namespace vitrell::matte_quality {

// Backdrop pixels between the foreground and the image's border.
inline constexpr uint32_t SCENE_MARGIN = 24;

enum class BackdropPaint {
    flat_white,
    noisy_white,
    studio_vignette,
    studio_sweep,
    flat_black,
    studio_dark,
    chroma_green,
    paper,
};

// Whether the white-removal mode is worth scoring on a backdrop.
enum class BackdropTone { light, dark, coloured };

struct Backdrop {
    std::string_view name;
    std::string_view description;
    TruthKind carries;  // the foregrounds laid over it
    BackdropPaint paint;
    BackdropTone tone;
    bool saved_as_jpeg;  // the whole scene goes through a JPEG encoder and decoder, as a photo would
};

inline constexpr std::array<Backdrop, 10> BACKDROPS = {{
    {"white", "flat white (255,255,255)", TruthKind::clipart, BackdropPaint::flat_white, BackdropTone::light, false},
    {"noisy_white", "near-white 245 with ±6 noise per channel", TruthKind::clipart, BackdropPaint::noisy_white,
     BackdropTone::light, false},
    {"studio_vignette", "white centre falling off to 210 in the corners, ±2 noise", TruthKind::clipart,
     BackdropPaint::studio_vignette, BackdropTone::light, false},
    {"studio_sweep", "light grey 250 at the top falling linearly to 180 at the bottom, ±2 noise", TruthKind::clipart,
     BackdropPaint::studio_sweep, BackdropTone::light, false},
    {"white_jpeg", "flat white, the scene saved as JPEG quality 85", TruthKind::clipart, BackdropPaint::flat_white,
     BackdropTone::light, true},
    {"black", "flat black (0,0,0)", TruthKind::clipart, BackdropPaint::flat_black, BackdropTone::dark, false},
    {"studio_dark", "dark grey 60 in the centre falling off to 15 in the corners, ±2 noise", TruthKind::clipart,
     BackdropPaint::studio_dark, BackdropTone::dark, false},
    {"green", "chroma green (0,177,64), ±3 noise", TruthKind::clipart, BackdropPaint::chroma_green,
     BackdropTone::coloured, false},
    {"paper", "paper (235,230,218), 32 levels darker towards one corner, grain", TruthKind::ink,
     BackdropPaint::paper, BackdropTone::light, false},
    {"paper_jpeg", "the same paper, the scan saved as JPEG quality 85", TruthKind::ink, BackdropPaint::paper,
     BackdropTone::light, true},
}};

// The truth foreground over the backdrop: I = a·F + (1 − a)·B per channel, rounded, opaque. The
// noise depends on the backdrop's and the image's names only, so every run sees the same scene.
RgbaImage compose_scene(const TruthImage& truth, const Backdrop& backdrop);

// Straight RGBA over an opaque colour, rounded: what a viewer shows the image on that colour.
RgbaImage composite_over(const RgbaImage& image, Rgb colour);

}  // namespace vitrell::matte_quality
