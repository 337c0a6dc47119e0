#pragma once
// How the system spells paths and which spellings name the same file.

#include <filesystem>
#include <string>
#include <string_view>

namespace vitrell::platform {

using NativeText = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// The characters that separate path components, the preferred one first.
[[nodiscard]] NativeView path_separators();

// The system's path text as UTF-8.
[[nodiscard]] std::string utf8_from_native(NativeText text);

// A path or file name as compared for order and identity: UTF-8, whose byte order is code point
// order, lower-cased where names differing only by case name the same file (Windows).
[[nodiscard]] std::string comparison_key(NativeView native);

}  // namespace vitrell::platform
