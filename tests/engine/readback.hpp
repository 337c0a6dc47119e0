#pragma once
// Reads the files the writers produce with libpng, libtiff and libjpeg directly, so that the writers
// are checked against the codec libraries rather than against the engine's own readers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell::testing {

struct PngReadback {
    int bit_depth = 0;
    int color_type = 0;
    int zlib_level_flag = -1;  // FLEVEL bits of the first IDAT's zlib header
    RgbaImage rgba;
};
PngReadback read_back_png(const std::filesystem::path& file);

// The chunks before the image data that carry metadata, as libpng reads and checks them.
struct PngMetadataReadback {
    std::optional<std::array<uint32_t, 3>> physical_size;  // pHYs: x, y, unit
    std::string icc_profile;                               // iCCP, inflated; empty without one
    std::vector<std::string> chunk_types;                  // every chunk, in file order
};
PngMetadataReadback read_back_png_metadata(const std::filesystem::path& file);

struct TiffReadback {
    uint16_t photometric = 0;
    uint16_t samples_per_pixel = 0;
    uint16_t bits_per_sample = 0;
    uint16_t compression = 0;
    uint16_t planar_config = 0;
    std::vector<uint16_t> extra_samples;
    std::optional<std::array<float, 2>> resolution;  // XResolution, YResolution
    uint16_t resolution_unit = 0;                    // as stored, 0 when the tag is absent
    std::string icc_profile;
    RgbaImage rgba;
};
TiffReadback read_back_tiff(const std::filesystem::path& file);

// What libjpeg's header reading reports of a JPEG file.
struct JpegHeaderReadback {
    int components = 0;
    std::array<int, 2> luma_sampling{};  // horizontal and vertical factors of the first component
    bool progressive = false;
    bool jfif = false;
    std::array<unsigned, 3> density{};  // JFIF unit, x, y
    std::string icc_profile;
};
JpegHeaderReadback read_back_jpeg_header(const std::filesystem::path& file);

}  // namespace vitrell::testing
