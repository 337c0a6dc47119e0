#pragma once
// The transparency engine's façade: loads an image as RGBA, removes its background by the chosen
// mode and writes the result. Its state (where ImageMagick is) is fixed at construction, so one
// processor may serve a worker thread while the window thread only reads magick_path().

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

#include "engine/codecs/magick.hpp"
#include "engine/codecs/write_progress.hpp"
#include "engine/image/decoded_image.hpp"
#include "engine/image/image_metadata.hpp"
#include "engine/image/rgba_image.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "engine/options.hpp"

namespace vitrell {

// Upright, as the source's orientation says.
struct LoadedImage {
    RgbaImage rgba;
    bool had_alpha = false;  // real transparency: own alpha channel with a value below 255
    std::optional<Truncation> truncation;  // the source's data ended before the image did
    ImageMetadata metadata{};  // the source's, for its output
};

// The result of one file with what the caller may want to point out about it.
struct ProcessedImage {
    RgbaImage rgba;
    std::optional<Truncation> truncation;  // the source's data ended before the image did
    // A background removal ran (a removal mode, or the automatic one on an image without real
    // transparency): alpha is 0 where it removed the background, 255 on the object and, with soft
    // edges, in between along the edge.
    bool background_removal_ran = false;
    // Regions enclosed by the object that were cleared as background (with the refinement asking
    // for it).
    size_t cleared_holes = 0;
    // The automatic mode's estimate is shared by few of the border's pixels: the image may have
    // no backdrop to remove (a full-bleed photo, a flag).
    bool backdrop_uncertain = false;
    // The backdrop drifts across the image (a scan's fall-off, a studio gradient) and the removal
    // compared each pixel with the one colour: following the drift would have removed more of it.
    bool backdrop_drift_ignored = false;
    // The refinements the removal used: the options' own, or those chosen for this image.
    MatteRefinements refinements_applied{};
    // Points of the options' marks that lie outside the image: they marked nothing.
    size_t marks_outside = 0;
    // The cut-out's transparent pixels, counted before its layout (a background colour fills them).
    TransparentCount cutout_transparency{};
    // How much of the cut-out's outermost ring of pixels it kept, counted with the transparency.
    BorderCoverage cutout_border{};
    ImageMetadata metadata{};  // the source's, for the output
};

// Every step honours the stop token in force on the calling thread (platform/stop_scope.hpp): a
// stop requested midway ends the step within a fraction of a second with OperationStopped, and a
// save so ended writes nothing.
class Processor {
public:
    // Searches ImageMagick from the running program's folders and the executable search path.
    Processor();
    // Uses the given ImageMagick program (or none); for tests and callers that searched already.
    explicit Processor(std::optional<std::filesystem::path> magick_path,
                       std::chrono::milliseconds magick_time_limit = MAGICK_TIME_LIMIT);

    [[nodiscard]] const std::optional<std::filesystem::path>& magick_path() const { return magick_path_; }

    // A TIFF the decoder refuses goes through ImageMagick.
    [[nodiscard]] LoadedImage open_image(const std::filesystem::path& source) const;
    // The cut-out by the mode, then laid out as the options ask (trim, canvas, background colour;
    // a format without transparency is laid over DEFAULT_OPAQUE_BACKGROUND when no colour is set).
    [[nodiscard]] ProcessedImage apply_mode(const std::filesystem::path& source, const ProcessOptions& options) const;
    // The same on an image opened already (a preview keeps its image between option changes).
    [[nodiscard]] ProcessedImage apply_mode(LoadedImage loaded, const ProcessOptions& options) const;
    // Writes into the destination's folder as it is (a run makes its folder once, before its first
    // file); the format alone decides the encoding, and writes as much of the metadata as it holds.
    // A format the program only reads is refused with "不支持的输出格式：" and its name. `progress`
    // is told how far the encoding has come, by the formats that say (WriteRequest::progress).
    void save_image(const RgbaImage& image, const std::filesystem::path& destination, OutputFormat format,
                    const ImageMetadata& metadata = {}, std::optional<int> quality = std::nullopt,
                    Compression compression = DEFAULT_COMPRESSION, const WriteProgress& progress = {}) const;
    // A result as the options say: their format, quality and compression, with the source's metadata.
    void save_image(const ProcessedImage& processed, const std::filesystem::path& destination,
                    const ProcessOptions& options, const WriteProgress& progress = {}) const {
        save_image(processed.rgba, destination, options.output_format, processed.metadata, options.quality,
                   options.compression, progress);
    }

private:
    std::optional<std::filesystem::path> magick_path_;
    std::chrono::milliseconds magick_time_limit_;
};

}  // namespace vitrell
