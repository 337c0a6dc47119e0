#pragma once
// Reading the option fields into the options of a run, with the texts the user sees. The run, the
// live preview and the command line all read through here.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "batch/option_texts.hpp"
#include "engine/options.hpp"

namespace vitrell::batch {

// "#RRGGBB" with any number of leading '#' and surrounding white space; throws
// std::runtime_error with the user-facing reason otherwise.
[[nodiscard]] Rgb parse_hex_color(std::string_view text);

// The refinements' fields: who picks them, and for the user's own pick the edge list's choice and
// two check boxes (kept while another choice is in force, for going back to them).
struct RefinementFields {
    ListChoice<RefineChoice> choice = RefineChoice::custom;
    ListChoice<EdgeMode> edges = MatteRefinements{}.edges;
    bool clear_holes = false;
    bool uneven_background = false;
};

// The output's fields: each check box with the text beside it, the texts as typed.
struct OutputFields {
    ListChoice<BackgroundChoice> background = BackgroundChoice::transparent;
    std::string background_color;
    bool trim = false;
    std::string trim_margin;
    bool canvas = false;
    std::string canvas_size;
    bool enlarge_to_canvas = false;
    std::string quality;  // read only for a format that takes one
    ListChoice<Compression> compression = DEFAULT_COMPRESSION;
    bool keep_folders = false;
};

// The option fields as the user left them: the lists' choices, the tolerance and the colour as
// typed. The window turns its labels into choices; the command line's arrive as options.
struct OptionFields {
    ListChoice<Mode> mode = DEFAULT_MODE;
    std::string tolerance;
    ListChoice<OutputFormat> output_format = DEFAULT_OUTPUT_FORMAT;
    std::string custom_color;
    RefinementFields refinements{};
    OutputFields output{};
};

struct ValidationWarning {
    std::string message;
};

// The options the fields make, or the warning for the first field that makes none, in the order a
// run checks them: the colour, the tolerance, the mode, the format, the edge mode, then the
// output's background list, its colour, the margin, the canvas, the quality and the compression. A text beside a
// check box that is off is not read. The tolerance
// reads as a whole number (a fraction cut toward zero) limited to 0..255.
[[nodiscard]] std::variant<ProcessOptions, ValidationWarning> read_options(const OptionFields& fields);

// The same reading for a view that follows the fields while the user edits them (a half-typed
// colour, an emptied tolerance): a field that makes no option keeps its value from `previous`.
[[nodiscard]] ProcessOptions read_options_keeping(const OptionFields& fields, const ProcessOptions& previous);

// What a run starts from: the job list's length, the output folder's field, and the options as
// their fields read (read_options).
struct RunRequest {
    size_t file_count = 0;
    std::string output_dir;
    std::variant<ProcessOptions, ValidationWarning> options;
};

// The checks before a run, in order: a file to process, an output folder, then the options'
// own; the first that fails gives its warning text.
[[nodiscard]] std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request);

}  // namespace vitrell::batch
