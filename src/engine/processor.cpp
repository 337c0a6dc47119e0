#include "engine/processor.hpp"

#include <stdexcept>
#include <string>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/source_file.hpp"
#include "engine/matte/backdrop_agreement.hpp"
#include "engine/matte/background_estimate.hpp"
#include "engine/matte/marked_regions.hpp"
#include "engine/matte/matte.hpp"
#include "engine/matte/real_alpha.hpp"
#include "engine/matte/refinement_choice.hpp"
#include "engine/matte/refined_matte.hpp"
#include "engine/output/output_shaping.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

bool has_tiff_suffix(const fs::path& source) {
    return format_of_extension(path_to_utf8(source.filename().extension())) == ImageFormat::tiff;
}

// The background colour a mode removes, or nothing when the mode passes the image through.
std::optional<Rgb> removed_background(const LoadedImage& loaded, const ProcessOptions& options) {
    switch (options.mode) {
        case Mode::automatic:
            if (loaded.had_alpha) return std::nullopt;
            return dominant_border_color(loaded.rgba);
        case Mode::keep_alpha: return std::nullopt;
        case Mode::remove_white: return WHITE;
        case Mode::remove_black: return BLACK;
        case Mode::remove_custom_color: return options.custom_color;
    }
    return std::nullopt;
}

// The background removal alone.
ProcessedImage cut_out(LoadedImage loaded, const ProcessOptions& options) {
    const size_t marks_outside_image = marks_outside(options.marks, loaded.rgba.width(), loaded.rgba.height());
    const std::optional<Rgb> background = removed_background(loaded, options);
    if (!background) {
        // The image's own transparency stands; a region marked for removal is cleared all the same,
        // and a kept one already keeps what the source shows.
        if (!options.marks.remove.empty()) {
            clear_marked_removals(loaded.rgba, marked_regions(loaded.rgba, options.marks, options.tolerance));
        }
        return {.rgba = std::move(loaded.rgba), .truncation = loaded.truncation,
                .marks_outside = marks_outside_image, .metadata = std::move(loaded.metadata)};
    }
    ProcessedImage processed{.rgba = {}, .truncation = loaded.truncation, .background_removal_ran = true,
                             .marks_outside = marks_outside_image, .metadata = std::move(loaded.metadata)};
    // An automatic choice follows a drift only where the border shows one, and then it is read anyway.
    const bool may_follow_drift = options.refinements.uneven_background && !options.refinements.automatic;
    const BackdropReading backdrop = read_backdrop(loaded.rgba, *background, options.tolerance, may_follow_drift);
    MatteRefinements refinements = options.refinements;
    if (refinements.automatic) refinements = automatic_refinements(loaded.rgba, *background, backdrop);
    processed.refinements_applied = refinements;
    // Following the drift finds the backdrop the border's one colour misses.
    const bool drift_followed = refinements.uneven_background && backdrop.drifts;
    if (options.mode == Mode::automatic) {
        processed.backdrop_uncertain = backdrop.agreement < MIN_BORDER_AGREEMENT && !drift_followed;
    }
    processed.backdrop_drift_ignored = backdrop.drifts && !refinements.uneven_background;
    if (!refinements.any() && options.marks.empty()) {
        processed.rgba = alpha_from_border_flood_fill(std::move(loaded.rgba), options.tolerance, *background);
        return processed;
    }
    RefinedMatte refined = refined_background_removal(std::move(loaded.rgba), options.tolerance, *background,
                                                      refinements, backdrop.surface, options.marks);
    processed.rgba = std::move(refined.image);
    processed.cleared_holes = refined.cleared_holes;
    return processed;
}

// The layout a result is written with: a format without transparency always has a background.
OutputLayout output_layout(const ProcessOptions& options) {
    OutputLayout layout = options.layout;
    if (!layout.background && !keeps_alpha(options.output_format)) layout.background = DEFAULT_OPAQUE_BACKGROUND;
    return layout;
}

// The cut-out counted, then laid out.
ProcessedImage laid_out(ProcessedImage processed, const ProcessOptions& options) {
    processed.cutout_transparency = count_transparent(processed.rgba);
    processed.cutout_border = count_border_kept(processed.rgba);
    const OutputLayout layout = output_layout(options);
    if (layout.any()) processed.rgba = shaped_for_output(std::move(processed.rgba), layout);
    return processed;
}

}  // namespace

Processor::Processor() : Processor(find_magick(current_program_folders())) {}

Processor::Processor(std::optional<fs::path> magick_path, std::chrono::milliseconds magick_time_limit)
    : magick_path_(std::move(magick_path)), magick_time_limit_(magick_time_limit) {}

LoadedImage Processor::open_image(const fs::path& source) const {
    try {
        DecodedImage decoded = read_image_file(source);
        const bool had_alpha = has_real_alpha(decoded);
        return {std::move(decoded.rgba), had_alpha, decoded.truncation, std::move(decoded.metadata)};
    } catch (const OperationStopped&) {
        throw;
    } catch (const NotARegularFile&) {
        throw;  // ImageMagick would wait on a pipe as long as its time limit lets it
    } catch (const std::exception&) {
        // Whatever the decoder refused, a TIFF gets a second chance through ImageMagick; the
        // decoder's message is dropped then.
        if (!has_tiff_suffix(source)) throw;
    }
    RgbaImage rgba = convert_with_magick(magick_path_, source, magick_time_limit_);
    const bool had_alpha = has_real_alpha(rgba);
    return {std::move(rgba), had_alpha, std::nullopt};
}

ProcessedImage Processor::apply_mode(const fs::path& source, const ProcessOptions& options) const {
    return apply_mode(open_image(source), options);
}

ProcessedImage Processor::apply_mode(LoadedImage loaded, const ProcessOptions& options) const {
    throw_if_stopped();
    ProcessedImage processed = cut_out(std::move(loaded), options);
    throw_if_stopped();
    return laid_out(std::move(processed), options);
}


void Processor::save_image(const RgbaImage& image, const fs::path& destination, OutputFormat format,
                           const ImageMetadata& metadata, std::optional<int> quality,
                           Compression compression, const WriteProgress& progress) const {
    const ImageFormatRow& row = format_row(format);
    if (!row.write) throw std::runtime_error("不支持的输出格式：" + std::string(row.name));
    throw_if_stopped();
    row.write({image, destination, metadata, quality, compression, progress});
}

}  // namespace vitrell
