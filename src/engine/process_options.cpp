/*
 * Scans the output format table in order and returns the first entry whose name matches, case
 * included.
 */
#include "engine/process_options.hpp"

namespace vitrell {

std::optional<std::string_view> output_extension(std::string_view format_name) {
    for (const OutputFormat& format : OUTPUT_EXT_MAP) {
        if (format.name == format_name) return format.extension;
    }
    return std::nullopt;
}

}  // namespace vitrell
