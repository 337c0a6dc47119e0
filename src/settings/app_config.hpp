#pragma once
// The settings record and its JSON file beside the program.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "batch/option_texts.hpp"
#include "engine/options.hpp"

namespace vitrell {

inline constexpr std::string_view CONFIG_NAME = "transparent_batch_v1_config.json";
inline constexpr std::string_view DEFAULT_WINDOW_GEOMETRY = "1080x780";

// What the window's fields held, as the file stores it: the mode by its label and the format by its
// name, taken unchecked (the run check refuses what names nothing), and the tolerance as the whole
// number the field held, not yet limited to 0..255. The file stores the tolerance under the key
// "threshold".
struct AppConfig {
    std::string window_geometry{DEFAULT_WINDOW_GEOMETRY};
    std::string mode{batch::mode_label(DEFAULT_MODE)};
    long long tolerance = DEFAULT_TOLERANCE.level();
    std::string output_format{batch::output_format_name(DEFAULT_OUTPUT_FORMAT)};
    std::string custom_color = batch::hex_color_text(DEFAULT_CUSTOM_COLOR);
    // Typed as they load: the edge mode is stored by its word ("hard", "soft"), the other two as
    // booleans; a value that is neither leaves its default. Each key is written only when it is
    // not its default, so a file of a program that never turned them on stays as it was.
    MatteRefinements refinements{};
    // Who picks the refinements, by its word ("off", "auto", "custom") under the key "refine". A file
    // without the key (written before the choice existed) reads as "custom" when one of the three
    // above is on and "off" otherwise, and the key is written only where it says more than that.
    batch::RefineChoice refine = batch::RefineChoice::off;
    // Typed too, each key written only when set: "background" as "#RRGGBB", "trim" as its margin
    // ("10", "5%"), "canvas" as "800x800", "enlarge_to_canvas" and "keep_folders" as booleans,
    // "quality" as a whole number. A value that does not read leaves its default.
    OutputLayout layout{};
    std::optional<int> quality;
    // By its word ("smallest", "fast"), written only when not the default; any other value leaves
    // the default.
    Compression compression = DEFAULT_COMPRESSION;
    bool keep_folders = false;
    // The folders the input and output dialogs last picked from; empty: none yet. Written only
    // when set, so a file of a program that never used the dialogs keeps its five keys.
    std::string last_input_dir;
    std::string last_output_dir;

    // The settings file in the program's resource folder.
    [[nodiscard]] static std::filesystem::path config_path();

    // Never report anything: a missing or broken file leaves what could not be read at its default.
    void load_from(const std::filesystem::path& file);
    void save_to(const std::filesystem::path& file) const;
};

}  // namespace vitrell
