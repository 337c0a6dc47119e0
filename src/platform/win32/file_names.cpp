#include "platform/system/file_names.hpp"

#include <cwctype>
#include <utility>

#include "platform/utf8_path.hpp"

namespace vitrell::platform {

NativeView path_separators() { return L"\\/"; }

std::string utf8_from_native(NativeText text) { return path_to_utf8(std::filesystem::path(std::move(text))); }

std::string comparison_key(NativeView native) {
    std::wstring wide(native);
    for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towlower(c));
    return path_to_utf8(std::filesystem::path(wide));
}

}  // namespace vitrell::platform
