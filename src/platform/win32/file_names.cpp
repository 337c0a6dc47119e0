#include "platform/system/file_names.hpp"

#include <cwctype>
#include <utility>

#include "platform/utf8_path.hpp"

namespace vitrell::platform {

NativeView path_separators() { return L"\\/"; }

// 32767 UTF-16 units with the long-path prefix, each at most three bytes of UTF-8.
size_t longest_path_bytes() { return 32767 * 3; }

// No surrogate pair is split: a cut before a low surrogate moves back past its high one.
NativeText cut_at_character(NativeText name, size_t max_units) {
    if (name.size() <= max_units) return name;
    size_t cut = max_units;
    if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) --cut;
    name.resize(cut);
    return name;
}

std::string utf8_from_native(NativeText text) { return path_to_utf8(std::filesystem::path(std::move(text))); }

std::string comparison_key(NativeView native) {
    std::wstring wide(native);
    for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towlower(c));
    return path_to_utf8(std::filesystem::path(wide));
}

}  // namespace vitrell::platform
