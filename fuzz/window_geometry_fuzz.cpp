// Geometry clamping on arbitrary saved text: the result is always a geometry that clamps to itself and
// is at least the window's minimum size.

#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "settings/window_geometry.hpp"

namespace {

// Width and height at the front of a clamped geometry "WxH[+-]X[+-]Y".
bool size_at_least_minimum(const std::string& geometry) {
    size_t consumed = 0;
    const long long width = std::stoll(geometry, &consumed);
    if (consumed >= geometry.size() || geometry[consumed] != 'x') return false;
    const long long height = std::stoll(geometry.substr(consumed + 1));
    return width >= vitrell::WINDOW_MIN_WIDTH && height >= vitrell::WINDOW_MIN_HEIGHT;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view saved(reinterpret_cast<const char*>(data), size);
    const std::string clamped = vitrell::clamp_window_geometry(saved);
    if (vitrell::clamp_window_geometry(clamped) != clamped) std::abort();
    if (!size_at_least_minimum(clamped)) std::abort();
    return 0;
}
