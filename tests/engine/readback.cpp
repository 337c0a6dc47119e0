#include "readback.hpp"

#include "support/file_contents.hpp"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace vitrell::testing {

namespace fs = std::filesystem;

namespace {

uint32_t big_endian_32(const std::string& bytes, size_t at) {
    return (uint32_t{static_cast<uint8_t>(bytes[at])} << 24) | (uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
           (uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

int first_idat_level_flag(const std::string& bytes) {
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = big_endian_32(bytes, at);
        if (bytes.compare(at + 4, 4, "IDAT") == 0 && length >= 2) {
            return static_cast<uint8_t>(bytes[at + 9]) >> 6;
        }
        at += 12 + length;
    }
    return -1;
}

}  // namespace

PngReadback read_back_png(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::string bytes = read_file_bytes(file);
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) throw std::runtime_error(image.message);
    PngReadback result;
    result.bit_depth = static_cast<uint8_t>(bytes.at(24));
    result.color_type = static_cast<uint8_t>(bytes.at(25));
    result.zlib_level_flag = first_idat_level_flag(bytes);
    image.format = PNG_FORMAT_RGBA;
    result.rgba = RgbaImage(image.width, image.height);
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    return result;
}

TiffReadback read_back_tiff(const fs::path& file) {
#ifdef _WIN32
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenW(file.c_str(), "r"), TIFFClose);
#else
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "r"), TIFFClose);
#endif
    if (!tiff) throw std::runtime_error("libtiff cannot open " + file.string());
    TIFF* t = tiff.get();
    TiffReadback result;
    uint32_t width = 0, height = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &result.photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &result.samples_per_pixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &result.bits_per_sample);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &result.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &result.planar_config);
    uint16_t extra_count = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra)) result.extra_samples.assign(extra, extra + extra_count);
    if (result.samples_per_pixel != 4 || result.bits_per_sample != 8) return result;  // pixels only for RGBA8
    result.rgba = RgbaImage(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(t, result.rgba.row(y), y, 0) < 0) throw std::runtime_error("libtiff cannot read a row");
    }
    return result;
}

}  // namespace vitrell::testing
