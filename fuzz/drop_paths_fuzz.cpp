// Drop data parsing on arbitrary text: it never fails, and every path it keeps is non-empty text with
// no braces or quotes left at its ends. The repair of names decoded byte by byte must be exactly
// undone by decoding its result byte by byte again.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "ui/drop_paths.hpp"

namespace {

bool starts_or_ends_with_wrapping(std::string_view path) {
    constexpr std::string_view WRAPPING = "{}\"";
    return WRAPPING.find(path.front()) != std::string_view::npos ||
           WRAPPING.find(path.back()) != std::string_view::npos;
}

// Each byte taken as the code point of the same number, written as UTF-8.
std::string decoded_byte_by_byte(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text.push_back(c);
        } else {
            text.push_back(static_cast<char>(0xC0 | byte >> 6));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : vitrell::ui::parse_drop_paths(text)) {
        if (path.empty() || starts_or_ends_with_wrapping(path)) std::abort();
    }
    if (const std::optional<std::string> repaired = vitrell::ui::undo_bytewise_decoding(text)) {
        if (decoded_byte_by_byte(*repaired) != text) std::abort();
    }
    return 0;
}
