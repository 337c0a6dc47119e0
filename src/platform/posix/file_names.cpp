#include "platform/system/file_names.hpp"

#include <climits>

namespace vitrell::platform {

NativeView path_separators() { return "/"; }

size_t longest_path_bytes() { return PATH_MAX; }

// No UTF-8 sequence is split: a cut before a continuation byte moves back to its lead byte.
NativeText cut_at_character(NativeText name, size_t max_units) {
    if (name.size() <= max_units) return name;
    size_t cut = max_units;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

// POSIX paths are UTF-8 already.
std::string utf8_from_native(NativeText text) { return text; }

std::string comparison_key(NativeView native) { return std::string(native); }

}  // namespace vitrell::platform
