#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <optional>
#include <random>
#include <string>

#include <zlib.h>

#include "engine/image_readers.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using testing::as_bytes;
using testing::PngColor;
using testing::PngSpec;
using testing::Rgba8;

uint8_t scale_16(uint16_t value) { return static_cast<uint8_t>((value * 255u + 32767u) / 65535u); }

struct LayoutCase {
    const char* name;
    PngSpec recipe;
    PixelLayout layout;
    std::vector<Rgba8> expected;  // one per pixel
};

std::vector<LayoutCase> layout_cases() {
    const std::vector<Rgba8> palette = {{10, 20, 30, 255}, {200, 100, 50, 0}, {1, 2, 3, 128}, {90, 80, 70, 255}};
    return {
        {"grey 8", {.width = 3, .color = PngColor::Grey, .samples = {0, 128, 255}}, PixelLayout::Grey,
         {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"grey 1 is bilevel", {.width = 2, .color = PngColor::Grey, .bit_depth = 1, .samples = {1, 0}},
         PixelLayout::Bilevel, {{255, 255, 255, 255}, {0, 0, 0, 255}}},
        {"grey 2", {.width = 2, .color = PngColor::Grey, .bit_depth = 2, .samples = {1, 2}}, PixelLayout::Grey,
         {{85, 85, 85, 255}, {170, 170, 170, 255}}},
        {"grey 4", {.width = 2, .color = PngColor::Grey, .bit_depth = 4, .samples = {7, 15}}, PixelLayout::Grey,
         {{119, 119, 119, 255}, {255, 255, 255, 255}}},
        {"grey 16", {.width = 2, .color = PngColor::Grey, .bit_depth = 16, .samples = {32767, 32768}},
         PixelLayout::Grey, {{127, 127, 127, 255}, {128, 128, 128, 255}}},
        {"grey with key colour",
         {.width = 3, .color = PngColor::Grey, .samples = {9, 10, 11}, .transparent_key = {{10, 0, 0}}},
         PixelLayout::Grey, {{9, 9, 9, 255}, {10, 10, 10, 0}, {11, 11, 11, 255}}},
        {"grey alpha 8", {.width = 2, .color = PngColor::GreyAlpha, .samples = {50, 0, 60, 254}},
         PixelLayout::GreyAlpha, {{50, 50, 50, 0}, {60, 60, 60, 254}}},
        {"grey alpha 16", {.width = 1, .color = PngColor::GreyAlpha, .bit_depth = 16, .samples = {65535, 257}},
         PixelLayout::GreyAlpha, {{255, 255, 255, 1}}},
        {"palette 8 with tRNS",
         {.width = 4, .color = PngColor::Palette, .samples = {0, 1, 2, 3}, .palette = palette},
         PixelLayout::Palette, palette},
        {"palette 2 with tRNS",
         {.width = 4, .color = PngColor::Palette, .bit_depth = 2, .samples = {3, 2, 1, 0}, .palette = palette},
         PixelLayout::Palette, {palette[3], palette[2], palette[1], palette[0]}},
        {"palette 1 without tRNS",
         {.width = 2, .color = PngColor::Palette, .bit_depth = 1, .samples = {1, 0},
          .palette = {{255, 0, 0, 255}, {0, 0, 255, 255}}},
         PixelLayout::Palette, {{0, 0, 255, 255}, {255, 0, 0, 255}}},
        {"rgb with key colour",
         {.width = 3, .color = PngColor::Rgb, .samples = {1, 2, 3, 1, 2, 4, 255, 255, 255},
          .transparent_key = {{1, 2, 3}}},
         PixelLayout::Rgb, {{1, 2, 3, 0}, {1, 2, 4, 255}, {255, 255, 255, 255}}},
        {"rgb 16 with key colour",
         {.width = 2, .color = PngColor::Rgb, .bit_depth = 16, .samples = {1000, 2000, 3000, 1000, 2000, 3001},
          .transparent_key = {{1000, 2000, 3000}}},
         PixelLayout::Rgb,
         {{scale_16(1000), scale_16(2000), scale_16(3000), 0}, {scale_16(1000), scale_16(2000), scale_16(3001), 255}}},
        {"rgba 8 keeps colour under alpha 0",
         {.width = 2, .color = PngColor::Rgba, .samples = {12, 34, 56, 0, 78, 90, 12, 255}}, PixelLayout::Rgba,
         {{12, 34, 56, 0}, {78, 90, 12, 255}}},
        {"rgba 16",
         {.width = 2, .color = PngColor::Rgba, .bit_depth = 16,
          .samples = {0, 65535, 128, 65534, 40000, 300, 65280, 32768}},
         PixelLayout::Rgba,
         {{0, 255, scale_16(128), scale_16(65534)}, {scale_16(40000), scale_16(300), scale_16(65280), 128}}},
    };
}

TEST(PngReader, ReportsTheFileLayoutAndConvertsToRgba) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        for (bool interlaced : {false, true}) {
            PngSpec recipe = c.recipe;
            recipe.interlaced = interlaced;
            const DecodedImage decoded = read_png(as_bytes(testing::make_png(recipe)));
            EXPECT_EQ(decoded.layout, c.layout);
            ASSERT_EQ(decoded.rgba.width(), recipe.width);
            ASSERT_EQ(decoded.rgba.height(), 1u);
            for (uint32_t x = 0; x < recipe.width; ++x) {
                EXPECT_EQ(testing::pixel_at(decoded.rgba, x, 0), c.expected[x]) << "pixel " << x;
            }
        }
    }
}

TEST(PngReader, InterlacedImageMatchesItsPixelsExactly) {
    const RgbaImage image = testing::pattern_rgba(13, 11, true);
    std::string png = testing::make_png(PngSpec{.width = 13, .height = 11, .color = PngColor::Rgba,
                                                .interlaced = true, .samples = testing::rgba_samples(image)});
    const DecodedImage decoded = read_png(as_bytes(png));
    ASSERT_EQ(decoded.rgba.byte_size(), image.byte_size());
    EXPECT_EQ(0, std::memcmp(decoded.rgba.data(), image.data(), image.byte_size()));
}

// Noise compresses badly, so cutting the file cuts the pixel data near the same fraction.
RgbaImage noise_image(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    std::mt19937 random(42);
    for (size_t i = 0; i < image.byte_size(); ++i) image.data()[i] = static_cast<uint8_t>(random() | 1);
    return image;
}

bool is_transparent_black(const RgbaImage& image, uint32_t y) {
    for (size_t i = 0; i < image.row_bytes(); ++i) {
        if (image.row(y)[i] != 0) return false;
    }
    return true;
}

TEST(PngReader, TruncatedDataKeepsTheFinishedRowsAndClearsTheRest) {
    const RgbaImage image = noise_image(32, 32);
    const std::string png = testing::make_png(image);
    const std::string cut = png.substr(0, png.size() / 2);
    const DecodedImage decoded = read_png(as_bytes(cut));
    ASSERT_EQ(decoded.rgba.height(), 32u);
    uint32_t kept = 0;
    while (kept < 32 && std::memcmp(decoded.rgba.row(kept), image.row(kept), image.row_bytes()) == 0) ++kept;
    EXPECT_GT(kept, 8u);
    EXPECT_LT(kept, 24u);
    for (uint32_t y = kept; y < 32; ++y) EXPECT_TRUE(is_transparent_black(decoded.rgba, y)) << "row " << y;
}

TEST(PngReader, TruncatedInterlacedDataShowsTheFinishedPassesInBlocks) {
    const RgbaImage image = noise_image(32, 32);
    const std::string png = testing::make_png(PngSpec{.width = 32, .height = 32, .color = PngColor::Rgba,
                                                      .interlaced = true, .samples = testing::rgba_samples(image)});
    // Cut in the last pass (the odd rows, half of the data): every pixel holds some received colour.
    const DecodedImage late = read_png(as_bytes(png.substr(0, png.size() * 3 / 4)));
    for (uint32_t y = 0; y < 32; y += 8) {
        for (uint32_t x = 0; x < 32; x += 8) {  // the first pass's pixels
            EXPECT_EQ(testing::pixel_at(late.rgba, x, y), testing::pixel_at(image, x, y));
        }
    }
    EXPECT_NE(0, std::memcmp(late.rgba.row(31), image.row(31), image.row_bytes()));
    EXPECT_FALSE(is_transparent_black(late.rgba, 31));
    // Cut inside the first pass: the rows it never reached are transparent black.
    const DecodedImage early = read_png(as_bytes(png.substr(0, 100)));
    EXPECT_EQ(testing::pixel_at(early.rgba, 0, 0), testing::pixel_at(image, 0, 0));
    EXPECT_TRUE(is_transparent_black(early.rgba, 31));
}

TEST(PngReader, DamagedAncillaryChunkIsPassedOver) {
    const RgbaImage image = testing::pattern_rgba(4, 3);
    std::string png = testing::make_png(image);
    std::string text = testing::png_chunk("tEXt", std::string("Comment\0hello", 13));
    text.back() = static_cast<char>(text.back() ^ 0x55);  // break the CRC
    png.insert(33, text);                                 // right after IHDR
    const DecodedImage decoded = read_png(as_bytes(png));
    EXPECT_EQ(0, std::memcmp(decoded.rgba.data(), image.data(), image.byte_size()));
}

TEST(PngReader, UnreadableHeaderFails) {
    const std::string png = testing::make_png(testing::pattern_rgba(4, 3));
    std::string bad_crc = png;
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 1);  // IHDR CRC
    const std::string cases[] = {png.substr(0, 8), png.substr(0, 20), bad_crc,
                                 png.substr(0, 8) + testing::png_chunk("IEND", "")};
    for (const std::string& bytes : cases) {
        try {
            read_png(as_bytes(bytes));
            ADD_FAILURE() << "accepted a file of " << bytes.size() << " bytes";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()), "");
        }
    }
}

TEST(PngReader, AWideImageBeyondAMillionPixelsPerSideIsNotRefused) {
    // Within the engine's size limit, whatever libpng's default limit per side says; the data ends
    // at once, so the row comes back transparent.
    const std::string png = testing::with_png_size(testing::make_png(testing::pattern_rgba(1, 1)), 2000000, 1);
    const DecodedImage decoded = read_png(as_bytes(png));
    ASSERT_EQ(decoded.rgba.width(), 2000000u);
    EXPECT_EQ(decoded.rgba.pixel(1999999, 0)[3], 0);
}

TEST(PngReader, HugeClaimedSizeIsRefusedBeforeAllocating) {
    const std::string png = testing::make_png(testing::pattern_rgba(1, 1));
    for (auto [width, height] : {std::pair{100000u, 100000u}, {0x7FFFFFFFu, 1u}, {0x7FFFFFFFu, 0x7FFFFFFFu}}) {
        EXPECT_THROW(read_png(as_bytes(testing::with_png_size(png, width, height))), std::runtime_error)
            << width << "x" << height;
    }
    try {
        read_png(as_bytes(testing::with_png_size(png, 100000, 100000)));
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("图像尺寸过大"), std::string::npos) << error.what();
    }
}

// Every colour type and bit depth, on an image several rows high so that every row filter is used:
// the non-interlaced file must decode to exactly what the interlaced file of the same samples does.
TEST(PngReader, NonInterlacedRowsDecodeLikeTheirInterlacedTwin) {
    constexpr uint32_t WIDTH = 37;
    constexpr uint32_t HEIGHT = 23;
    struct Layout {
        PngColor color;
        int bit_depth;
        size_t channels;
    };
    const Layout layouts[] = {{PngColor::Grey, 1, 1},      {PngColor::Grey, 2, 1},      {PngColor::Grey, 4, 1},
                              {PngColor::Grey, 8, 1},      {PngColor::Grey, 16, 1},     {PngColor::GreyAlpha, 8, 2},
                              {PngColor::GreyAlpha, 16, 2}, {PngColor::Palette, 1, 1},   {PngColor::Palette, 2, 1},
                              {PngColor::Palette, 4, 1},   {PngColor::Palette, 8, 1},   {PngColor::Rgb, 8, 3},
                              {PngColor::Rgb, 16, 3},      {PngColor::Rgba, 8, 4},      {PngColor::Rgba, 16, 4}};
    std::mt19937 random(7);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE("colour " + std::to_string(static_cast<int>(layout.color)) + ", depth " +
                     std::to_string(layout.bit_depth));
        const uint32_t levels = layout.color == PngColor::Palette ? std::min(1u << layout.bit_depth, 200u)
                                                                  : 1u << layout.bit_depth;
        PngSpec recipe{.width = WIDTH, .height = HEIGHT, .color = layout.color, .bit_depth = layout.bit_depth};
        for (size_t i = 0; i < size_t{WIDTH} * HEIGHT * layout.channels; ++i) {
            // Smooth runs with noise, so that Sub, Up, Average and Paeth all win somewhere.
            recipe.samples.push_back(static_cast<uint16_t>((i / 5 * 37 + (random() % 3)) % levels));
        }
        for (uint32_t i = 0; i < levels && layout.color == PngColor::Palette; ++i) {
            recipe.palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                                      static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i % 3 == 0 ? i : 255)});
        }
        if (layout.color == PngColor::Grey || layout.color == PngColor::Rgb) {
            recipe.transparent_key = {{recipe.samples[0], recipe.samples[1], recipe.samples[2]}};
        }
        const DecodedImage plain = read_png(as_bytes(testing::make_png(recipe)));
        recipe.interlaced = true;
        const DecodedImage interlaced = read_png(as_bytes(testing::make_png(recipe)));
        EXPECT_EQ(plain.layout, interlaced.layout);
        EXPECT_EQ(plain.truncation, std::nullopt);
        ASSERT_EQ(plain.rgba.byte_size(), interlaced.rgba.byte_size());
        EXPECT_EQ(0, std::memcmp(plain.rgba.data(), interlaced.rgba.data(), plain.rgba.byte_size()));
    }
}

// ---- Files whose image data is damaged or does not match the header --------------------------

constexpr uint32_t SIDE = 128;  // a row (513 bytes) lies beyond a 256-byte zlib window

std::string be32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// Rows with filter type None; rows past the image's height repeat its first row.
std::string unfiltered_rows(const RgbaImage& image, uint32_t rows) {
    std::string data;
    for (uint32_t y = 0; y < rows; ++y) {
        data += '\0';
        data.append(reinterpret_cast<const char*>(image.row(y % image.height())), image.row_bytes());
    }
    return data;
}

std::string zlib_stream(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    const int result = compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
    if (result != Z_OK) throw std::runtime_error("compress2 failed");
    stream.resize(size);
    return stream;
}

// An 8-bit RGBA file of SIDE x SIDE pixels whose IDAT chunks carry `stream` in pieces of
// `idat_size` bytes, followed by `after_idat`.
std::string png_with_stream(const std::string& stream, size_t idat_size,
                            const std::string& after_idat = testing::png_chunk("IEND", "")) {
    std::string png = "\x89PNG\r\n\x1A\n";
    png += testing::png_chunk("IHDR", be32(SIDE) + be32(SIDE) + std::string("\x08\x06\0\0\0", 5));
    for (size_t at = 0; at < stream.size(); at += idat_size) png += testing::png_chunk("IDAT", stream.substr(at, idat_size));
    return png + after_idat;
}

// A picture with long repeats (smooth rows, each a little different from the one above) and noise.
RgbaImage repetitive_image() {
    RgbaImage image(SIDE, SIDE);
    std::mt19937 random(3);
    for (uint32_t y = 0; y < SIDE; ++y) {
        for (uint32_t x = 0; x < SIDE; ++x) {
            const auto shade = static_cast<uint8_t>(x / 16 * 30 + (y % 4 == 0 ? random() % 4 : 0));
            testing::set_pixel(image, x, y, {shade, static_cast<uint8_t>(255 - shade), 90, 255});
        }
    }
    return image;
}

struct DamageCase {
    const char* name;
    std::string file;
    // Rows that decode to the image's, the rest being transparent black. PARTIAL: some but not all,
    // and the truncation counts the rows after them that never arrived (a row inflated from damaged
    // data may lie between).
    uint32_t intact_rows;
    std::optional<Truncation> truncation;
};

constexpr uint32_t PARTIAL = UINT32_MAX;

std::vector<DamageCase> damage_cases(const RgbaImage& image) {
    const std::string rows = unfiltered_rows(image, SIDE);
    const std::string stream = zlib_stream(rows);
    const std::string iend = testing::png_chunk("IEND", "");
    std::vector<DamageCase> cases;
    cases.push_back({"one IDAT", png_with_stream(stream, stream.size()), SIDE, std::nullopt});
    cases.push_back({"many small IDATs", png_with_stream(stream, 100), SIDE, std::nullopt});
    cases.push_back({"an empty IDAT between the others",
                     png_with_stream(stream.substr(0, 300), 300, testing::png_chunk("IDAT", "")) +
                         png_with_stream(stream.substr(300), 1000).substr(33),
                     SIDE, std::nullopt});
    cases.push_back({"no IEND", png_with_stream(stream, 1000, ""), SIDE, std::nullopt});
    cases.push_back({"bytes after IEND", png_with_stream(stream, 1000, iend + "trailing garbage"), SIDE, std::nullopt});
    cases.push_back({"an ancillary chunk after the last IDAT",
                     png_with_stream(stream, 1000, testing::png_chunk("tEXt", std::string("a\0b", 3)) + iend), SIDE,
                     std::nullopt});
    // The stream holds 40 rows: the first 40 decode, 88 never arrive.
    cases.push_back({"data for fewer rows", png_with_stream(zlib_stream(rows.substr(0, 40 * 513)), 1000), 40,
                     Truncation{88, false}});
    cases.push_back({"data for one row more", png_with_stream(zlib_stream(unfiltered_rows(image, SIDE + 1)), 1000),
                     SIDE, std::nullopt});
    std::string bad_adler = stream;
    bad_adler.back() = static_cast<char>(bad_adler.back() ^ 1);
    // zlib reports the mismatch before libpng has the last row.
    cases.push_back({"bad Adler-32", png_with_stream(bad_adler, 1000), SIDE - 1, Truncation{1, false}});
    std::string bad_header = stream;
    bad_header[1] = static_cast<char>(bad_header[1] ^ 1);  // the header check fails
    cases.push_back({"bad zlib header", png_with_stream(bad_header, 1000), 0, Truncation{SIDE, false}});
    std::string small_window = stream;  // claims a 256-byte window, but matches reach a row (513 bytes) back
    small_window[0] = 0x08;
    const int flags = small_window[1] & 0xC0;
    small_window[1] = static_cast<char>(flags + (31 - (0x08 * 256 + flags) % 31) % 31);
    cases.push_back({"zlib window too small", png_with_stream(small_window, 1000), PARTIAL, {}});
    std::string corrupt_middle = stream;
    for (size_t i = stream.size() / 2; i < stream.size() / 2 + 16; ++i) corrupt_middle[i] = '\xFF';
    cases.push_back({"deflate data broken halfway", png_with_stream(corrupt_middle, 1000), PARTIAL, {}});
    std::string last_crc = png_with_stream(stream, 1000);
    last_crc[last_crc.size() - iend.size() - 1] ^= 1;
    cases.push_back({"bad CRC on the last IDAT", last_crc, SIDE, std::nullopt});
    std::string first_crc = png_with_stream(stream, 1000);
    first_crc[33 + 12 + 1000 - 1] ^= 1;
    cases.push_back({"bad CRC on the first IDAT", first_crc, PARTIAL, {}});
    cases.push_back({"IDATs parted by another chunk",
                     png_with_stream(stream.substr(0, 1000), 1000, testing::png_chunk("tEXt", std::string("a\0b", 3))) +
                         png_with_stream(stream.substr(1000), 1000).substr(33),
                     PARTIAL, {}});
    return cases;
}

TEST(PngReader, DamagedOrMismatchedImageDataKeepsWhatDecodes) {
    const RgbaImage image = repetitive_image();
    for (const DamageCase& c : damage_cases(image)) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = read_png(as_bytes(c.file));
        ASSERT_EQ(decoded.rgba.width(), SIDE);
        ASSERT_EQ(decoded.rgba.height(), SIDE);
        uint32_t intact = 0;
        while (intact < SIDE && std::memcmp(decoded.rgba.row(intact), image.row(intact), image.row_bytes()) == 0) ++intact;
        uint32_t missing = SIDE - intact;
        if (c.intact_rows == PARTIAL) {
            EXPECT_GT(intact, 0u);
            EXPECT_LT(intact, SIDE);
            ASSERT_TRUE(decoded.truncation.has_value());
            missing = decoded.truncation->missing_rows;
            EXPECT_LE(missing, SIDE - intact);
            EXPECT_GE(missing + 1, SIDE - intact);
            EXPECT_FALSE(decoded.truncation->missing_detail);
        } else {
            EXPECT_EQ(intact, c.intact_rows);
            EXPECT_EQ(decoded.truncation, c.truncation);
        }
        for (uint32_t y = SIDE - missing; y < SIDE; ++y) {
            EXPECT_TRUE(is_transparent_black(decoded.rgba, y)) << "row " << y;
        }
    }
}

}  // namespace
}  // namespace vitrell
