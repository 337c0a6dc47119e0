/*
 * Loads PNG foregrounds from a folder and its optional subfolder into one list sorted by name, and
 * pads a foreground to the size of its scene. The file name's prefix decides the kind, the folder
 * it lies in decides the part. Sorting has to come before the duplicate check, which compares
 * neighbours only.
 */
#include "matte_quality_truth.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/codecs/image_readers.hpp"

namespace vitrell::matte_quality {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HOLDOUT_FOLDER = "holdout";

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<TruthKind> kind_of(std::string_view name) {
    if (name.starts_with("clipart_")) return TruthKind::clipart;
    if (name.starts_with("ink_")) return TruthKind::ink;
    return std::nullopt;
}

// Appends in directory order, which is unspecified, so the caller sorts. The iterator does not
// descend, so holdout images are not also loaded as tune. The extension match is case-sensitive:
// clipart_a.PNG is skipped.
void load_part(const fs::path& folder, TruthPart part, std::vector<TruthImage>& truth) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".png") continue;
        std::string name = entry.path().stem().string();
        const std::optional<TruthKind> kind = kind_of(name);
        if (!kind) continue;
        const std::vector<uint8_t> bytes = read_file(entry.path());
        truth.push_back({std::move(name), *kind, part, read_png(bytes).rgba});
    }
}

}  // namespace

std::string_view part_name(TruthPart part) { return part == TruthPart::tune ? "tune" : "holdout"; }

// Goes through part_name, so parsing and printing cannot disagree on a spelling.
std::optional<TruthPart> parse_part(std::string_view name) {
    for (TruthPart part : TRUTH_PARTS) {
        if (part_name(part) == name) return part;
    }
    return std::nullopt;
}

std::vector<TruthImage> load_truth_set(const fs::path& folder) {
    std::vector<TruthImage> truth;
    load_part(folder, TruthPart::tune, truth);
    // The holdout folder may be missing; the tune folder may not, as iterating over it would
    // throw.
    if (const fs::path holdout = folder / HOLDOUT_FOLDER; fs::is_directory(holdout)) {
        load_part(holdout, TruthPart::holdout, truth);
    }
    if (truth.empty()) throw std::runtime_error("no truth images in " + folder.string());
    std::ranges::sort(truth, {}, &TruthImage::name);
    // Scenes and dumped pictures are named after the image alone.
    const auto twin = std::ranges::adjacent_find(truth, {}, &TruthImage::name);
    if (twin != truth.end()) throw std::runtime_error(twin->name + " is in both the tune and the holdout part");
    return truth;
}

RgbaImage with_transparent_margin(const RgbaImage& foreground, uint32_t margin) {
    RgbaImage canvas(foreground.width() + 2 * margin, foreground.height() + 2 * margin);
    // The copy below fills only the middle, so the margin gets its zero alpha here. A 100 x 50
    // foreground with margin 24 gives a 148 x 98 canvas.
    std::memset(canvas.data(), 0, canvas.byte_size());
    for (uint32_t y = 0; y < foreground.height(); ++y) {
        std::memcpy(canvas.pixel(margin, y + margin), foreground.row(y), foreground.row_bytes());
    }
    return canvas;
}

}  // namespace vitrell::matte_quality
