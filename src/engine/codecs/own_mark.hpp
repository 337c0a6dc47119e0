#pragma once
// Every writer names the program in the field its format has for the software that made the file,
// so that the program knows its own outputs when it meets them again among the files it gathers.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace vitrell {

inline constexpr std::string_view SOFTWARE_NAME = "Vitrell";

// A PNG tEXt chunk's data: the keyword "Software", a NUL, then the name.
[[nodiscard]] std::span<const uint8_t> png_software_text();

// Whether `file` is one of the program's outputs: a PNG's "Software" text, a JPEG's comment, a
// TIFF's Software tag or the Software tag of a WebP's Exif names SOFTWARE_NAME. Reads a few header
// fields, never the image; a file that cannot be read or is none of these formats is not one.
[[nodiscard]] bool written_by_this_program(const std::filesystem::path& file);

}  // namespace vitrell
