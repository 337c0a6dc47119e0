#pragma once
// Reading and checking the options of a run, with the texts the user sees.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/process_options.hpp"

namespace vitrell::batch {

// `text` without the white space around it (ASCII and Unicode blanks such as U+3000), the way
// the option fields are read before they are checked.
std::string_view trim_white_space(std::string_view text);

// "#RRGGBB" with any number of leading '#' and surrounding white space; throws
// std::runtime_error with the user-facing reason otherwise.
Rgb parse_hex_color(std::string_view text);

// Reads text the way a Tk integer variable does: a whole number, or a decimal number truncated
// toward zero; nothing for anything else (an empty text included).
std::optional<long long> read_whole_number(std::string_view text);

int clamp_threshold(long long value);

struct RunRequest {
    size_t file_count = 0;
    std::string output_dir;
    std::string mode;
    std::string threshold_text;
    std::string output_format;
    std::string custom_color;
};

struct ValidationWarning {
    std::string message;
};

// The checks before a run, in order; the first that fails gives its warning text.
std::variant<ProcessOptions, ValidationWarning> validate_run_request(const RunRequest& request);

}  // namespace vitrell::batch
