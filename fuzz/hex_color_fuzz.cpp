// Colour parsing on arbitrary text: a refusal carries a message; an accepted colour, written back as
// #RRGGBB, parses to the same colour.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "batch/run_options.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vitrell::Rgb colour;
    try {
        colour = vitrell::batch::parse_hex_color(text);
    } catch (const std::runtime_error& refusal) {
        if (std::string_view(refusal.what()).empty()) std::abort();
        return 0;
    }
    char written[8];
    std::snprintf(written, sizeof written, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    if (!(vitrell::batch::parse_hex_color(written) == colour)) std::abort();
    return 0;
}
