/*
 * Takes an image from file to result in three steps: opening, applying a mode and saving. Opening
 * decodes the pixels and measures whether transparency is really used; that flag later decides
 * whether automatic mode guesses a colour or leaves the image alone. A chosen colour goes to the
 * border flood fill, while no colour hands the pixels through untouched. The steps are const and
 * share only the ImageMagick path and time limit set at construction.
 */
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
    // Folds only A to Z, so the result does not depend on the locale: .TIF and .Tiff both match.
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
    // A layout without an alpha channel answers false before the pixel scan.
    return layout_has_alpha_channel(decoded.layout) && _has_real_alpha(decoded.rgba);
}

bool TransparentProcessor::_has_real_alpha(const RgbaImage& rgba) {
    const uint8_t* pixels = rgba.data();
    // Alpha is the fourth byte of a pixel, hence start 3 and step 4. One value of 254 is enough
    // for true; an empty image gives false.
    for (size_t alpha = 3; alpha < rgba.byte_size(); alpha += 4) {
        if (pixels[alpha] < 255) return true;
    }
    return false;
}

LoadedImage TransparentProcessor::open_image(const fs::path& source) const {
    try {
        DecodedImage decoded = read_image_file(source);
        // Must be read before the pixels are moved out in the return below.
        const bool had_alpha = _has_real_alpha(decoded);
        return {std::move(decoded.rgba), had_alpha, decoded.truncation};
    } catch (const std::exception&) {
        // Whatever the decoder refused, a TIFF gets a second chance through ImageMagick; the
        // decoder's message is dropped then.
        if (!has_tiff_suffix(source)) throw;
    }
    // Runs outside the handler, so a failure here reaches the caller as its own error.
    RgbaImage rgba = _open_special_tiff_with_magick(source);
    const bool had_alpha = _has_real_alpha(rgba);
    return {std::move(rgba), had_alpha, std::nullopt};
}

namespace {

// The background colour a mode removes, or nothing when the mode passes the image through.
std::optional<Rgb> removed_background(const LoadedImage& loaded, const ProcessOptions& options) {
    const std::string& mode = options.mode;
    // With real transparency, automatic mode fails this test, matches no mode below and ends in
    // the pass-through.
    if (mode == MODE_AUTO && !loaded.had_alpha) {
        return TransparentProcessor::_guess_background_from_corners(loaded.rgba);
    }
    if (mode == MODE_REMOVE_WHITE) return WHITE;
    if (mode == MODE_REMOVE_BLACK) return BLACK;
    if (mode == MODE_REMOVE_COLOR) return options.custom_color;
    return std::nullopt;  // keep-alpha mode, automatic mode on real transparency, unknown mode names
}

}  // namespace

ProcessedImage TransparentProcessor::apply_mode(const fs::path& source, const ProcessOptions& options) const {
    return apply_mode(open_image(source), options);
}

ProcessedImage TransparentProcessor::apply_mode(LoadedImage loaded, const ProcessOptions& options) const {
    const std::optional<Rgb> background = removed_background(loaded, options);
    if (!background) return {std::move(loaded.rgba), loaded.truncation, false};
    RgbaImage matted = _alpha_from_border_floodfill(std::move(loaded.rgba), options.threshold, *background);
    return {std::move(matted), loaded.truncation, true};
}

void TransparentProcessor::save_image(const RgbaImage& image, const fs::path& destination,
                                      std::string_view output_format) const {
    const fs::path folder = destination.parent_path();
    // A bare file name has no parent folder to create; a folder that exists already is no error.
    if (!folder.empty()) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) throw system_failure(folder, error);
    }
    // Format names match exactly, so a lower-case "png" is refused.
    if (output_format == "PNG") {
        write_png(image, destination);
    } else if (output_format == "TIFF") {
        write_tiff(image, destination);
    } else {
        throw std::runtime_error("不支持的输出格式：" + std::string(output_format));
    }
}

}  // namespace vitrell
