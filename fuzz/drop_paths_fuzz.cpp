// Drop data parsing on arbitrary text: it never fails, and every path it keeps is non-empty text with
// no braces or quotes left at its ends.

#include <cstdlib>
#include <string_view>

#include "fuzz_input.hpp"
#include "ui/drop_paths.hpp"

namespace {

bool starts_or_ends_with_wrapping(std::string_view path) {
    constexpr std::string_view WRAPPING = "{}\"";
    return WRAPPING.find(path.front()) != std::string_view::npos ||
           WRAPPING.find(path.back()) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : vitrell::ui::parse_drop_paths(text)) {
        if (path.empty() || starts_or_ends_with_wrapping(path)) std::abort();
    }
    return 0;
}
