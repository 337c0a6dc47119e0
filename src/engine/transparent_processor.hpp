#pragma once
// The transparency engine: loads an image as RGBA, removes its background by the chosen mode and
// writes the result. Its state (where ImageMagick is) is fixed at construction, so one engine
// may serve a worker thread while the window thread only reads magick_path().

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/decoded_image.hpp"
#include "engine/process_options.hpp"
#include "engine/program_folders.hpp"
#include "engine/rgba_image.hpp"

namespace vitrell {

struct LoadedImage {
    RgbaImage rgba;
    bool had_alpha = false;  // real transparency: own alpha channel with a value below 255
    std::optional<Truncation> truncation;  // the source's data ended before the image did
};

// The result of one file with what the caller may want to point out about it.
struct ProcessedImage {
    RgbaImage rgba;
    std::optional<Truncation> truncation;  // the source's data ended before the image did
    // A background removal ran (a removal mode, or the automatic one on an image without real
    // transparency): every alpha is 0 where it removed the background and 255 elsewhere.
    bool background_removal_ran = false;
};

struct SeedPoint {
    uint32_t x = 0;
    uint32_t y = 0;
    friend bool operator==(const SeedPoint&, const SeedPoint&) = default;
};

inline constexpr int SEED_POINTS_PER_EDGE = 5;

// How long one ImageMagick conversion may run before it is killed and the file fails: far beyond any
// real conversion, short enough that a hung converter cannot stall a batch for good.
inline constexpr std::chrono::milliseconds MAGICK_TIME_LIMIT = std::chrono::minutes(5);

// Colours the flood fills may paint with, in the order they are tried.
inline constexpr std::array<Rgb, 5> SENTINEL_CANDIDATES = {{
    {255, 0, 255}, {1, 0, 1}, {0, 255, 255}, {255, 255, 0}, {123, 45, 67}}};

class TransparentProcessor {
public:
    // Searches ImageMagick from the running program's folders and the executable search path.
    TransparentProcessor();
    // Uses the given ImageMagick program (or none); for tests and callers that searched already.
    explicit TransparentProcessor(std::optional<std::filesystem::path> magick_path,
                                  std::chrono::milliseconds magick_time_limit = MAGICK_TIME_LIMIT);

    const std::optional<std::filesystem::path>& magick_path() const { return magick_path_; }

    LoadedImage open_image(const std::filesystem::path& source) const;
    ProcessedImage apply_mode(const std::filesystem::path& source, const ProcessOptions& options) const;
    // The same on an image opened already (a preview keeps its image between option changes).
    ProcessedImage apply_mode(LoadedImage loaded, const ProcessOptions& options) const;
    void save_image(const RgbaImage& image, const std::filesystem::path& destination,
                    std::string_view output_format) const;

    // The operations below are the engine's inner steps. They are public so that tests can hold
    // them to their exact definitions; callers outside the engine use the three above.

    // The 24 (or 12) candidate locations, in search order.
    static std::vector<std::filesystem::path> _candidate_paths(const ProgramFolders& folders);
    // First existing candidate, else "magick" along PATH (never the bare current folder).
    static std::optional<std::filesystem::path> _find_magick(const ProgramFolders& folders);

    static bool _has_real_alpha(const DecodedImage& decoded);
    static bool _has_real_alpha(const RgbaImage& rgba);
    RgbaImage _open_special_tiff_with_magick(const std::filesystem::path& source) const;

    static std::vector<SeedPoint> _edge_seed_points(uint32_t width, uint32_t height);
    static Rgb _pick_unique_color(const RgbaImage& image);
    // Takes the image by value: a caller that no longer needs its image moves it in and the
    // matte reuses its buffer; red, green and blue come back unchanged, alpha replaced.
    static RgbaImage _alpha_from_border_floodfill(RgbaImage rgba_img, long long threshold,
                                                  Rgb target_color);
    static Rgb _guess_background_from_corners(const RgbaImage& rgba_img);

private:
    std::optional<std::filesystem::path> magick_path_;
    std::chrono::milliseconds magick_time_limit_;
};

}  // namespace vitrell
