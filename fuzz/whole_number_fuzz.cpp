// Threshold reading on arbitrary text: an accepted number, written back in decimal, reads the same,
// and clamping always lands in 0..255.

#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/run_options.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<long long> value = vitrell::batch::read_whole_number(text);
    if (!value) return 0;
    if (vitrell::batch::read_whole_number(std::to_string(*value)) != value) std::abort();
    const int clamped = vitrell::batch::clamp_threshold(*value);
    if (clamped < 0 || clamped > 255) std::abort();
    return 0;
}
