#pragma once
// The TIFF-structure numbers the Exif reader and writer share.

#include <cstddef>
#include <cstdint>

namespace vitrell::exif_tags {

inline constexpr uint16_t ORIENTATION_TAG = 0x0112;
inline constexpr uint16_t X_RESOLUTION_TAG = 0x011A;
inline constexpr uint16_t Y_RESOLUTION_TAG = 0x011B;
inline constexpr uint16_t RESOLUTION_UNIT_TAG = 0x0128;
inline constexpr uint16_t SOFTWARE_TAG = 0x0131;

inline constexpr uint16_t ASCII_TYPE = 2;

inline constexpr uint16_t SHORT_TYPE = 3;
inline constexpr uint16_t RATIONAL_TYPE = 5;

// Tag, type, count and a value (or where the value is) of four bytes.
inline constexpr size_t ENTRY_SIZE = 12;

}  // namespace vitrell::exif_tags
