#pragma once
// Test images built in memory with the real codec libraries (BMP by hand), so every suite can make
// the exact layout it needs. Each make_* returns the complete file as bytes; write it to disk with
// write_file() from temp_dir.hpp. Misuse (wrong sample count etc.) throws std::invalid_argument.
//
// Samples are given row-major, top row first, channels interleaved in the layout's own order, at
// the layout's bit depth (a 16-bit sample ranges 0..65535, a 4-bit one 0..15).

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image/rgba_image.hpp"

namespace vitrell::testing {

struct Rgba8 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};
// "(r, g, b, a)", so that a failed comparison shows the channels as numbers.
std::ostream& operator<<(std::ostream& out, const Rgba8& colour);

// ---- RGBA images -------------------------------------------------------------------------------

RgbaImage solid_rgba(uint32_t width, uint32_t height, Rgba8 colour);
// A deterministic pattern in which neighbouring pixels differ; alpha is 255 unless varied_alpha,
// which spreads alpha over 0..255 (pixel (0,0) has alpha 0).
RgbaImage pattern_rgba(uint32_t width, uint32_t height, bool varied_alpha = false);
Rgba8 pixel_at(const RgbaImage& image, uint32_t x, uint32_t y);
void set_pixel(RgbaImage& image, uint32_t x, uint32_t y, Rgba8 colour);
// The image's pixels as stored channel samples: 4 per pixel, or 3 (RGB) when drop_alpha.
std::vector<uint16_t> rgba_samples(const RgbaImage& image, bool drop_alpha = false);

// Bytes of a file as the readers take them.
inline std::span<const uint8_t> as_bytes(const std::string& file) {
    return {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
}

// ---- PNG ---------------------------------------------------------------------------------------

enum class PngColor { Grey, GreyAlpha, Palette, Rgb, Rgba };

struct PngSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    PngColor color = PngColor::Rgba;
    int bit_depth = 8;  // 1, 2, 4, 8 or 16 as PNG allows for the colour type
    bool interlaced = false;
    std::vector<uint16_t> samples{};  // palette: one index per pixel
    std::vector<Rgba8> palette{};     // Palette: entries with alpha below 255 are written as tRNS
    std::optional<std::array<uint16_t, 3>> transparent_key{};  // tRNS key: Grey uses [0], Rgb all three
    std::optional<std::array<uint32_t, 2>> pixels_per_metre{};  // pHYs, x and y
    std::string icc_profile{};  // iCCP when not empty (libpng checks it: give a well-formed one)
};

std::string make_png(const PngSpec& recipe);
std::string make_png(const RgbaImage& image);  // 8-bit RGBA
// The same PNG with another size written into IHDR (CRC fixed), to test size refusals.
std::string with_png_size(std::string png, uint32_t width, uint32_t height);
// A chunk with a correct CRC, for assembling damaged or unusual PNG files.
std::string png_chunk(std::string_view type, std::string_view data);

// ---- JPEG --------------------------------------------------------------------------------------

enum class JpegColor { Grey, Rgb, Cmyk };

struct JpegDensity {
    uint8_t unit = 0;  // JFIF: 0 aspect ratio only, 1 per inch, 2 per centimetre
    uint16_t x = 1;
    uint16_t y = 1;
};

// A segment written as given: APPn code (JPEG_APP0 + n) and payload.
struct JpegMarker {
    int code = 0;
    std::string payload{};
};

struct JpegSpec {
    uint32_t width = 1;
    uint32_t height = 1;
    JpegColor color = JpegColor::Rgb;
    std::vector<uint8_t> samples{};  // 1, 3 or 4 per pixel, as stored in the file
    int quality = 100;
    bool progressive = false;
    // Cmyk only: writes the Adobe marker, whose convention stores the inks inverted (0 = full ink).
    bool adobe_marker = true;
    bool ycck = false;  // Cmyk only: store as YCCK (needs the Adobe marker to be read back)
    std::optional<int> exif_orientation{};  // 1..8 in an Exif APP1 segment
    std::optional<JpegDensity> density{};   // JFIF density; the codec's default (no unit, 1:1) otherwise
    std::string icc_profile{};              // split into APP2 segments by libjpeg-turbo when not empty
    std::vector<JpegMarker> markers{};      // written as given, after the above
};

std::string make_jpeg(const JpegSpec& recipe);
std::string make_jpeg(const RgbaImage& image, int quality = 100);  // RGB, alpha ignored

// ---- WebP --------------------------------------------------------------------------------------

// Alpha is stored only when some pixel has alpha below 255 (the encoder drops an opaque one).
// Lossless keeps the exact RGB also under alpha 0.
std::string make_webp(const RgbaImage& image, bool lossless, int quality = 90);
// An animation of whole-canvas frames (all the size of the first), 100 ms each.
std::string make_animated_webp(std::span<const RgbaImage> frames, bool lossless = true);
// The same WebP in an extended container with an EXIF and an ICCP chunk (each left out when empty).
std::string with_webp_chunks(const std::string& webp, std::string_view exif, std::string_view icc_profile);

// ---- TIFF --------------------------------------------------------------------------------------

enum class TiffColor {
    Grey,              // min-is-black, 1 sample
    BilevelMinIsWhite, // min-is-white, 1 sample (bits 1 for a bilevel image)
    GreyAlpha,         // grey + unassociated alpha
    Rgb,
    RgbaUnassociated,  // straight alpha
    RgbaAssociated,    // premultiplied alpha: give the samples already premultiplied
    Palette,           // 1 index per pixel, colormap below
    Cmyk,              // separated, ink set CMYK, 4 samples (0 = no ink)
    YCbCrJpeg,         // RGB samples stored as JPEG-compressed YCbCr (compression is forced to 7)
};

struct TiffResolution {
    float x = 0;
    float y = 0;
    uint16_t unit = 2;  // TIFF tag value: 1 none, 2 inch, 3 centimetre
};

struct TiffPage {
    uint32_t width = 1;
    uint32_t height = 1;
    TiffColor color = TiffColor::Rgb;
    int bits = 8;
    bool planar = false;
    int compression = 5;  // TIFF tag value: 1 none, 5 LZW, 8 deflate
    std::vector<uint16_t> samples{};
    std::vector<std::array<uint16_t, 3>> colormap{};  // Palette: up to 2^bits 16-bit R, G, B entries
    uint32_t rows_per_strip = 0;  // 0: libtiff's default
    uint32_t tile_size = 0;       // non-zero (a multiple of 16): square tiles instead of strips
    // Puts the directory before the pixel data (libtiff puts it after), so that cutting the
    // file's end cuts only pixel data.
    bool directory_first = false;
    // Orientation tag value 1..8; 1 (rows top to bottom, left to right) is left out of the file.
    uint16_t orientation = 1;
    std::optional<TiffResolution> resolution{};
    std::string icc_profile{};  // the ICC profile tag when not empty
};

std::string make_tiff(std::span<const TiffPage> pages, bool big_tiff = false);
std::string make_tiff(const TiffPage& page);
std::string make_tiff(const RgbaImage& image);  // 8-bit RGB + unassociated alpha, LZW

// ---- Metadata blocks ---------------------------------------------------------------------------

// An Exif block (TIFF-structured, little-endian) whose first directory holds only the orientation
// tag; with the "Exif\0\0" prefix a JPEG's APP1 segment carries when `prefixed`.
std::string exif_with_orientation(int orientation, bool prefixed);
// A well-formed ICC display profile (RGB, XYZ connection space) of at least `size` bytes, whose
// one tag (a copyright text) is filled from `seed`, so that different seeds give different bytes.
std::string make_icc_profile(size_t size, uint8_t seed);

// ---- BMP (assembled by hand) ------------------------------------------------------------------

enum class BmpHeader : uint32_t { Core = 12, Info = 40, V2 = 52, V3 = 56, Os2 = 64, V4 = 108, V5 = 124 };

inline constexpr uint32_t BMP_RGB = 0;
inline constexpr uint32_t BMP_RLE8 = 1;
inline constexpr uint32_t BMP_RLE4 = 2;
inline constexpr uint32_t BMP_BITFIELDS = 3;
inline constexpr uint32_t BMP_ALPHABITFIELDS = 6;

struct BmpSpec {
    BmpHeader header = BmpHeader::Info;
    int32_t width = 1;
    int32_t height = 1;  // negative: rows stored top-down (a Core header stores the magnitude)
    uint16_t bits = 24;
    uint32_t compression = BMP_RGB;
    // R, G, B, A masks: inside V2 and later headers, or right after an Info header when the
    // compression is BMP_BITFIELDS (three masks) or BMP_ALPHABITFIELDS (four).
    std::array<uint32_t, 4> masks{};
    std::vector<Rgba8> palette{};  // written as B, G, R (, 0) entries; alpha is not stored
    uint32_t colors_used = 0;    // the header's palette count as written
    std::string pixels{};          // pixel data exactly as stored (rows or an RLE stream)
};

std::string make_bmp(const BmpSpec& recipe);
// Packs rows given in stored order into BMP rows padded to 4 bytes. Values are indices for
// 1/2/4/8 bits, 0xRRGGBB for 24 bits, and the raw little-endian word for 16 and 32 bits.
std::string pack_bmp_rows(uint32_t width, uint16_t bits, const std::vector<uint32_t>& values);

}  // namespace vitrell::testing
