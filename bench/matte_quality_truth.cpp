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

std::vector<uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<TruthImage> load_truth_set(const fs::path& folder) {
    std::vector<TruthImage> truth;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        const std::string name = entry.path().stem().string();
        TruthKind kind;
        if (name.starts_with("clipart_")) {
            kind = TruthKind::clipart;
        } else if (name.starts_with("ink_")) {
            kind = TruthKind::ink;
        } else {
            continue;
        }
        const std::vector<uint8_t> bytes = read_file(entry.path());
        truth.push_back({name, kind, read_png(bytes).rgba});
    }
    if (truth.empty()) throw std::runtime_error("no truth images in " + folder.string());
    std::ranges::sort(truth, {}, &TruthImage::name);
    return truth;
}

RgbaImage with_transparent_margin(const RgbaImage& foreground, uint32_t margin) {
    RgbaImage canvas(foreground.width() + 2 * margin, foreground.height() + 2 * margin);
    std::memset(canvas.data(), 0, canvas.byte_size());
    for (uint32_t y = 0; y < foreground.height(); ++y) {
        std::memcpy(canvas.pixel(margin, y + margin), foreground.row(y), foreground.row_bytes());
    }
    return canvas;
}

}  // namespace vitrell::matte_quality
