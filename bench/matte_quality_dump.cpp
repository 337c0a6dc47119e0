/*
 * Lays out a contact sheet on a white canvas and saves it as a PNG. The scene alone sets the panel
 * size, so the result and the truth must share its width and height. The canvas is filled first,
 * and what the pasted panels leave uncovered stays as white gaps.
 */
#include "matte_quality_dump.hpp"

#include <array>
#include <cstring>

#include "engine/codecs/image_writers.hpp"
#include "matte_quality_scenes.hpp"

namespace vitrell::matte_quality {

namespace {

constexpr Rgb DARK{32, 32, 32};
constexpr Rgb BLUE{0, 120, 255};
constexpr Rgb GAP_COLOUR{255, 255, 255};
constexpr uint32_t GAP = 4;

void fill(RgbaImage& image, Rgb colour) {
    for (size_t i = 0; i < image.pixel_count(); ++i) {
        uint8_t* p = image.data() + i * 4;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        p[3] = 255;
    }
}

// Rows are copied whole and nothing is clipped, so the panel must fit inside the sheet at (left,
// top).
void paste(RgbaImage& sheet, const RgbaImage& panel, uint32_t left, uint32_t top) {
    for (uint32_t y = 0; y < panel.height(); ++y) std::memcpy(sheet.pixel(left, y + top), panel.row(y), panel.row_bytes());
}

}  // namespace

void dump_comparison(const std::filesystem::path& file, const RgbaImage& scene, const RgbaImage& output,
                     const RgbaImage& truth) {
    const uint32_t w = scene.width();
    const uint32_t h = scene.height();
    // A 100 by 50 scene gives a 308 by 104 sheet, with panels at x 0, 104 and 208 and rows at y 0
    // and 54.
    RgbaImage sheet(3 * w + 2 * GAP, 2 * h + GAP);
    fill(sheet, GAP_COLOUR);
    const std::array<Rgb, 2> backgrounds = {DARK, BLUE};
    for (uint32_t row = 0; row < backgrounds.size(); ++row) {
        const uint32_t top = row * (h + GAP);
        paste(sheet, scene, 0, top);  // opaque: the same over either background
        paste(sheet, composite_over(output, backgrounds[row]), w + GAP, top);
        paste(sheet, composite_over(truth, backgrounds[row]), 2 * (w + GAP), top);
    }
    std::filesystem::create_directories(file.parent_path());
    write_png({sheet, file});
}

}  // namespace vitrell::matte_quality
