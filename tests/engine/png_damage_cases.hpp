#pragma once
// 8-bit RGBA PNG files of SIDE x SIDE pixels whose image data is intact, split oddly, damaged or
// of the wrong size, each with what the reader keeps of it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/decoded_image.hpp"
#include "engine/image/rgba_image.hpp"

namespace vitrell::testing {

constexpr uint32_t SIDE = 128;  // a row (513 bytes) lies beyond a 256-byte zlib window
constexpr size_t SIDE_ROW_BYTES = 1 + SIDE * 4;

// A picture with long repeats (smooth rows, each a little different from the one above) and noise.
RgbaImage repetitive_image();

// `rows` rows with filter type None; rows past the image's height repeat its first row.
// An IHDR chunk, not interlaced.
std::string png_ihdr(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t color_type);

std::string unfiltered_rows(const RgbaImage& image, uint32_t rows);
std::string zlib_stream(const std::string& data);
// A SIDE x SIDE RGBA file whose IDAT chunks carry `stream` in pieces of `idat_size` bytes,
// followed by `after_idat` (an IEND chunk unless given).
std::string png_with_stream(const std::string& stream, size_t idat_size);
std::string png_with_stream(const std::string& stream, size_t idat_size, const std::string& after_idat);

// Rows that decode to the image's, the rest being transparent black; 0: none, and the file is
// refused as incomplete. PARTIAL: some but not all,
// and the truncation counts the rows after them that never arrived (a row inflated from damaged
// data may lie between).
constexpr uint32_t PARTIAL = UINT32_MAX;

struct DamageCase {
    const char* name;
    std::string file;
    uint32_t intact_rows;
    std::optional<Truncation> truncation;
    bool inflated_at_once;  // the image data is intact and exactly the rows' size
};

std::vector<DamageCase> damage_cases(const RgbaImage& image);

}  // namespace vitrell::testing
