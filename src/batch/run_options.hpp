#pragma once
// Reading and checking the options of a run, with the texts the user sees.

#include <string>
#include <string_view>
#include <variant>

#include "batch/option_texts.hpp"
#include "engine/options.hpp"

namespace vitrell::batch {

// "#RRGGBB" with any number of leading '#' and surrounding white space; throws
// std::runtime_error with the user-facing reason otherwise.
[[nodiscard]] Rgb parse_hex_color(std::string_view text);

// The refinements' fields as the user left them: the edge mode by its label, and two check boxes.
struct RefinementFields {
    std::string edges{edge_mode_label(MatteRefinements{}.edges)};
    bool clear_holes = false;
    bool uneven_background = false;
};

// The option fields as the user left them: the mode by its label, the format by its name.
struct RunRequest {
    size_t file_count = 0;
    std::string output_dir;
    std::string mode;
    std::string threshold_text;
    std::string output_format;
    std::string custom_color;
    RefinementFields refinements{};
};

struct ValidationWarning {
    std::string message;
};

// The checks before a run, in order; the first that fails gives its warning text. A mode label or
// format name that names none (a hand-edited settings file can leave one in the fields), or an
// edge label that names none, is refused here, so the engine only ever sees the typed options.
[[nodiscard]] std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request);

}  // namespace vitrell::batch
