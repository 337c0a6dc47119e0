// Tolerance reading on arbitrary text: an accepted number, written back in decimal, reads the same,
// and clamping always lands in 0..255.

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/options.hpp"
#include "fuzz_input.hpp"
#include "text/whole_number.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<long long> value = vitrell::text::read_whole_number(text);
    if (!value) return 0;
    if (vitrell::text::read_whole_number(std::to_string(*value)) != value) std::abort();
    // Clamping lands on the number itself or the nearer end of 0..255.
    const uint8_t clamped = vitrell::Tolerance::clamped(*value).level();
    if ((*value <= 0 && clamped != 0) || (*value >= 255 && clamped != 255) ||
        (*value > 0 && *value < 255 && clamped != *value)) {
        std::abort();
    }
    return 0;
}
