// Settings loading on arbitrary file content. Loading never throws, and whatever it took must survive
// a save and a second load unchanged.

#include <cstdlib>

#include "fuzz_input.hpp"
#include "settings/app_config.hpp"

namespace {

bool same_values(const vitrell::AppConfig& a, const vitrell::AppConfig& b) {
    return a.window_geometry == b.window_geometry && a.mode == b.mode && a.tolerance == b.tolerance &&
           a.output_format == b.output_format && a.custom_color == b.custom_color;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& input = vitrell::fuzz::scratch_file("input_config.json");
    const auto& saved = vitrell::fuzz::scratch_file("saved_config.json");
    vitrell::fuzz::write_scratch(input, {data, size});

    vitrell::AppConfig loaded;
    loaded.load_from(input);
    loaded.save_to(saved);
    vitrell::AppConfig reloaded;
    reloaded.load_from(saved);
    if (!same_values(loaded, reloaded)) std::abort();
    return 0;
}
