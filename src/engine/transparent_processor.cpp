#include "engine/transparent_processor.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

#include "engine/image_readers.hpp"
#include "engine/image_writers.hpp"
#include "engine/system_failure.hpp"
#include "engine/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

bool has_tiff_suffix(const fs::path& source) {
    std::string suffix = path_to_utf8(source.filename().extension());
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return suffix == ".tif" || suffix == ".tiff";
}

}  // namespace

TransparentProcessor::TransparentProcessor() : TransparentProcessor(_find_magick(current_program_folders())) {}

TransparentProcessor::TransparentProcessor(std::optional<fs::path> magick_path,
                                           std::chrono::milliseconds magick_time_limit)
    : magick_path_(std::move(magick_path)), magick_time_limit_(magick_time_limit) {}

bool TransparentProcessor::_has_real_alpha(const DecodedImage& decoded) {
    return layout_has_alpha_channel(decoded.layout) && _has_real_alpha(decoded.rgba);
}

bool TransparentProcessor::_has_real_alpha(const RgbaImage& rgba) {
    const uint8_t* pixels = rgba.data();
    for (size_t alpha = 3; alpha < rgba.byte_size(); alpha += 4) {
        if (pixels[alpha] < 255) return true;
    }
    return false;
}

LoadedImage TransparentProcessor::open_image(const fs::path& source) const {
    try {
        DecodedImage decoded = read_image_file(source);
        const bool had_alpha = _has_real_alpha(decoded);
        return {std::move(decoded.rgba), had_alpha};
    } catch (const std::exception&) {
        // Whatever the decoder refused, a TIFF gets a second chance through ImageMagick; the
        // decoder's message is dropped then.
        if (!has_tiff_suffix(source)) throw;
    }
    RgbaImage rgba = _open_special_tiff_with_magick(source);
    const bool had_alpha = _has_real_alpha(rgba);
    return {std::move(rgba), had_alpha};
}

RgbaImage TransparentProcessor::apply_mode(const fs::path& source, const ProcessOptions& options) const {
    LoadedImage loaded = open_image(source);
    const std::string& mode = options.mode;
    if (mode == MODE_KEEP_ALPHA) return std::move(loaded.rgba);
    if (mode == MODE_AUTO) {
        if (loaded.had_alpha) return std::move(loaded.rgba);
        const Rgb background = _guess_background_from_corners(loaded.rgba);
        return _alpha_from_border_floodfill(std::move(loaded.rgba), options.threshold, background);
    }
    if (mode == MODE_REMOVE_WHITE) return _alpha_from_border_floodfill(std::move(loaded.rgba), options.threshold, WHITE);
    if (mode == MODE_REMOVE_BLACK) return _alpha_from_border_floodfill(std::move(loaded.rgba), options.threshold, BLACK);
    if (mode == MODE_REMOVE_COLOR) {
        return _alpha_from_border_floodfill(std::move(loaded.rgba), options.threshold, options.custom_color);
    }
    return std::move(loaded.rgba);
}

void TransparentProcessor::save_image(const RgbaImage& image, const fs::path& destination,
                                      std::string_view output_format) const {
    const fs::path folder = destination.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw system_failure(folder, error);
    }
    if (output_format == "PNG") {
        write_png(image, destination);
    } else if (output_format == "TIFF") {
        write_tiff(image, destination);
    } else {
        throw std::runtime_error("不支持的输出格式：" + std::string(output_format));
    }
}

}  // namespace vitrell
