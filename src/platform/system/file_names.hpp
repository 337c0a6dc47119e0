#pragma once
// How the system spells paths and which spellings name the same file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vitrell::platform {

using NativeText = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// The characters that separate path components, the preferred one first.
[[nodiscard]] NativeView path_separators();

// The usual limit of one path component, in units of the system's path text (bytes of UTF-8 on
// POSIX, UTF-16 units on Windows).
inline constexpr size_t MAX_NAME_UNITS = 255;

// The longest start of `name` of at most `max_units` units that splits no character.
[[nodiscard]] NativeText cut_at_character(NativeText name, size_t max_units);

// The longest path text the system takes, in UTF-8 bytes (at most).
[[nodiscard]] size_t longest_path_bytes();

// The system's path text as UTF-8.
[[nodiscard]] std::string utf8_from_native(NativeText text);

// A path or file name as compared for order and identity: UTF-8, whose byte order is code point
// order, lower-cased where names differing only by case name the same file (Windows).
[[nodiscard]] std::string comparison_key(NativeView native);

}  // namespace vitrell::platform
