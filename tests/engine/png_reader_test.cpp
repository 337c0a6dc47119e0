/*
 * Feeds PNG files built in memory to read_png and holds the RGBA pixels, the reported layout and
 * the truncation against the samples or image they were made from. Small tables fix exact values
 * for the colour layouts, and larger images are read both plain and interlaced and compared. For
 * cut or damaged files the tests count the leading rows that equal the source and then require the
 * rows that never arrived to be transparent black. Files with an unusable header, an excessive
 * size or no decodable row must end in a std::runtime_error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "png_damage_cases.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"

namespace vitrell {
namespace {

using testing::as_bytes;
using testing::PngColor;
using testing::PngSpec;
using testing::Rgba8;
using testing::same_pixels;

// Rounds to the nearest 8-bit value instead of dropping the low byte: 1000 gives (255000 + 32767)
// / 65535 = 4, where a shift by 8 would give 3. The midpoint falls between 32767, which gives 127,
// and 32768, which gives 128.
uint8_t scale_16(uint16_t value) { return static_cast<uint8_t>((value * 255u + 32767u) / 65535u); }

struct LayoutCase {
    const char* name;
    // Samples are written at the file's own bit depth, not scaled to 8 bits. The height is left
    // unset, which yields a single row.
    PngSpec recipe;
    // How the file stores its pixels; the decoded image is RGBA whichever it is.
    PixelLayout layout;
    std::vector<Rgba8> expected;  // one per pixel
};

// Grey below 8 bits must be stretched to the full range: sample 1 of 0..3 becomes 85, and 7 of
// 0..15 becomes 119. Key colours must be compared before samples are reduced: in the 16-bit RGB
// case blue 3000 and 3001 both scale to 12, yet only the pixel with 3000 is transparent.
std::vector<LayoutCase> layout_cases() {
    // Entries with alpha below 255 are what the tRNS cases rely on. Samples 0 to 3 pick them in
    // order, so the palette doubles as the expected pixels.
    const std::vector<Rgba8> palette = {{10, 20, 30, 255}, {200, 100, 50, 0}, {1, 2, 3, 128}, {90, 80, 70, 255}};
    return {
        {"grey 8", {.width = 3, .color = PngColor::Grey, .samples = {0, 128, 255}}, PixelLayout::grey,
         {{0, 0, 0, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"grey 1 is bilevel", {.width = 2, .color = PngColor::Grey, .bit_depth = 1, .samples = {1, 0}},
         PixelLayout::bilevel, {{255, 255, 255, 255}, {0, 0, 0, 255}}},
        {"grey 2", {.width = 2, .color = PngColor::Grey, .bit_depth = 2, .samples = {1, 2}}, PixelLayout::grey,
         {{85, 85, 85, 255}, {170, 170, 170, 255}}},
        {"grey 4", {.width = 2, .color = PngColor::Grey, .bit_depth = 4, .samples = {7, 15}}, PixelLayout::grey,
         {{119, 119, 119, 255}, {255, 255, 255, 255}}},
        {"grey 16", {.width = 2, .color = PngColor::Grey, .bit_depth = 16, .samples = {32767, 32768}},
         PixelLayout::grey, {{127, 127, 127, 255}, {128, 128, 128, 255}}},
        {"grey with key colour",
         {.width = 3, .color = PngColor::Grey, .samples = {9, 10, 11}, .transparent_key = {{10, 0, 0}}},
         PixelLayout::grey, {{9, 9, 9, 255}, {10, 10, 10, 0}, {11, 11, 11, 255}}},
        {"grey alpha 8", {.width = 2, .color = PngColor::GreyAlpha, .samples = {50, 0, 60, 254}},
         PixelLayout::grey_alpha, {{50, 50, 50, 0}, {60, 60, 60, 254}}},
        {"grey alpha 16", {.width = 1, .color = PngColor::GreyAlpha, .bit_depth = 16, .samples = {65535, 257}},
         PixelLayout::grey_alpha, {{255, 255, 255, 1}}},
        {"palette 8 with tRNS",
         {.width = 4, .color = PngColor::Palette, .samples = {0, 1, 2, 3}, .palette = palette},
         PixelLayout::palette, palette},
        {"palette 2 with tRNS",
         {.width = 4, .color = PngColor::Palette, .bit_depth = 2, .samples = {3, 2, 1, 0}, .palette = palette},
         PixelLayout::palette, {palette[3], palette[2], palette[1], palette[0]}},
        {"palette 1 without tRNS",
         {.width = 2, .color = PngColor::Palette, .bit_depth = 1, .samples = {1, 0},
          .palette = {{255, 0, 0, 255}, {0, 0, 255, 255}}},
         PixelLayout::palette, {{0, 0, 255, 255}, {255, 0, 0, 255}}},
        {"rgb with key colour",
         {.width = 3, .color = PngColor::Rgb, .samples = {1, 2, 3, 1, 2, 4, 255, 255, 255},
          .transparent_key = {{1, 2, 3}}},
         PixelLayout::rgb, {{1, 2, 3, 0}, {1, 2, 4, 255}, {255, 255, 255, 255}}},
        {"rgb 16 with key colour",
         {.width = 2, .color = PngColor::Rgb, .bit_depth = 16, .samples = {1000, 2000, 3000, 1000, 2000, 3001},
          .transparent_key = {{1000, 2000, 3000}}},
         PixelLayout::rgb,
         {{scale_16(1000), scale_16(2000), scale_16(3000), 0}, {scale_16(1000), scale_16(2000), scale_16(3001), 255}}},
        {"rgba 8 keeps colour under alpha 0",
         {.width = 2, .color = PngColor::Rgba, .samples = {12, 34, 56, 0, 78, 90, 12, 255}}, PixelLayout::rgba,
         {{12, 34, 56, 0}, {78, 90, 12, 255}}},
        {"rgba 16",
         {.width = 2, .color = PngColor::Rgba, .bit_depth = 16,
          .samples = {0, 65535, 128, 65534, 40000, 300, 65280, 32768}},
         PixelLayout::rgba,
         {{0, 255, scale_16(128), scale_16(65534)}, {scale_16(40000), scale_16(300), scale_16(65280), 128}}},
    };
}

TEST(PngReader, ReportsTheFileLayoutAndConvertsToRgba) {
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        // Interlaced, a single row of at most four pixels leaves Adam7 passes 2, 3, 5 and 7
        // without any pixel, so the reader must cope with empty passes too.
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
    // Neither side is a multiple of 8, so Adam7's 8 x 8 tile is cut off at both edges: the first
    // pass holds 2 x 2 pixels, the last 13 x 5.
    const RgbaImage image = testing::pattern_rgba(13, 11, true);
    std::string png = testing::make_png(PngSpec{.width = 13, .height = 11, .color = PngColor::Rgba,
                                                .interlaced = true, .samples = testing::rgba_samples(image)});
    const DecodedImage decoded = read_png(as_bytes(png));
    EXPECT_TRUE(same_pixels(decoded.rgba, image));
}

// Noise compresses badly, so cutting the file cuts the pixel data near the same fraction.
RgbaImage noise_image(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    std::mt19937 random(42);
    // Setting the lowest bit keeps every byte from being 0, so a row that did arrive can never
    // pass for transparent black.
    for (size_t i = 0; i < image.byte_size(); ++i) image.data()[i] = static_cast<uint8_t>(random() | 1);
    return image;
}

// Looks at all four channels, since colour left under alpha 0 would also be a row that was not
// cleared.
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
    // Counts rows up to the first that differs. A row that arrived only in part ends the count,
    // and the loop at the end requires it to be cleared like the ones after it.
    uint32_t kept = 0;
    while (kept < 32 && std::memcmp(decoded.rgba.row(kept), image.row(kept), image.row_bytes()) == 0) ++kept;
    // Half the file should hold about 16 of the 32 rows; the wide bounds leave room for headers,
    // compression and data the decoder had not yet given out.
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
    // Row 31 belongs to the last pass and lies beyond the cut, so it cannot match the source, but
    // the earlier passes must have filled it with colours from neighbouring pixels.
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
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 7 + 1 + 5 = 13 bytes.
    std::string text = testing::png_chunk("tEXt", std::string("Comment\0hello", 13));
    text.back() = static_cast<char>(text.back() ^ 0x55);  // break the CRC
    png.insert(33, text);                                 // right after IHDR
    const DecodedImage decoded = read_png(as_bytes(png));
    EXPECT_TRUE(same_pixels(decoded.rgba, image));
}

TEST(PngReader, UnreadableHeaderFails) {
    const std::string png = testing::make_png(testing::pattern_rgba(4, 3));
    std::string bad_crc = png;
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 1);  // IHDR CRC
    // In turn: the signature alone, a cut after the width field inside IHDR, a wrong IHDR CRC, and
    // a file whose first chunk is not IHDR.
    const std::string cases[] = {png.substr(0, 8), png.substr(0, 20), bad_crc,
                                 png.substr(0, 8) + testing::png_chunk("IEND", "")};
    for (const std::string& bytes : cases) {
        // Caught by hand so that the message can be checked as well; an exception of another type
        // escapes and fails the test.
        try {
            (void)read_png(as_bytes(bytes));
            ADD_FAILURE() << "accepted a file of " << bytes.size() << " bytes";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()), "");
        }
    }
}

TEST(PngReader, AWideImageBeyondAMillionPixelsPerSideIsNotRefused) {
    // Within the engine's size limit, whatever libpng's default limit per side says.
    // Written by hand: libpng's writer keeps that default limit.
    constexpr uint32_t WIDTH = 2000000;
    std::string row(1 + WIDTH, '\0');  // filter type None, then grey shades
    // A period of 251 does not line up with power-of-two buffer sizes, so a block put in the wrong
    // place would show. The last pixel, 1999999 % 251, is 31.
    for (uint32_t x = 0; x < WIDTH; ++x) row[1 + x] = static_cast<char>(x % 251);
    const std::string png = "\x89PNG\r\n\x1A\n" + testing::png_ihdr(WIDTH, 1, 8, 0) +
                            testing::png_chunk("IDAT", testing::zlib_stream(row)) + testing::png_chunk("IEND", "");
    const DecodedImage decoded = read_png(as_bytes(png));
    ASSERT_EQ(decoded.rgba.width(), WIDTH);
    EXPECT_EQ(decoded.truncation, std::nullopt);
    EXPECT_EQ(decoded.rgba.pixel(WIDTH - 1, 0)[0], (WIDTH - 1) % 251);
}

TEST(PngReader, HugeClaimedSizeIsRefusedBeforeAllocating) {
    const std::string png = testing::make_png(testing::pattern_rgba(1, 1));
    // The products do not fit in 32 bits or come close to filling them: 100000 x 100000 is
    // 10,000,000,000, which would wrap to 1,410,065,408. 0x7FFFFFFF is the largest side PNG
    // allows.
    for (auto [width, height] : {std::pair{100000u, 100000u}, {0x7FFFFFFFu, 1u}, {0x7FFFFFFFu, 0x7FFFFFFFu}}) {
        EXPECT_THROW((void)read_png(as_bytes(testing::with_png_size(png, width, height))), std::runtime_error)
            << width << "x" << height;
    }
    // The loop above has already shown that this size throws; this second read only looks at the
    // message.
    try {
        (void)read_png(as_bytes(testing::with_png_size(png, 100000, 100000)));
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("图像尺寸过大"), std::string::npos) << error.what();
    }
}

// Every colour type and bit depth, on an image several rows high so that every row filter is used:
// the non-interlaced file must decode to exactly what the interlaced file of the same samples does.
TEST(PngReader, NonInterlacedRowsDecodeLikeTheirInterlacedTwin) {
    // An odd width makes rows of 1, 2 and 4 bits end inside a byte: 37 pixels at 1 bit fill 4
    // bytes and 5 bits.
    constexpr uint32_t WIDTH = 37;
    constexpr uint32_t HEIGHT = 23;
    struct Layout {
        PngColor color;
        int bit_depth;
        // Samples per pixel; a palette index counts as one.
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
        // Samples stay below this number, so each palette index has an entry, even at 8 bits,
        // where the palette stops at 200 of the possible 256.
        const uint32_t levels = layout.color == PngColor::Palette ? std::min(1u << layout.bit_depth, 200u)
                                                                  : 1u << layout.bit_depth;
        PngSpec recipe{.width = WIDTH, .height = HEIGHT, .color = layout.color, .bit_depth = layout.bit_depth};
        for (size_t i = 0; i < size_t{WIDTH} * HEIGHT * layout.channels; ++i) {
            // Smooth runs with noise, so that Sub, Up, Average and Paeth all win somewhere.
            recipe.samples.push_back(static_cast<uint16_t>((i / 5 * 37 + (random() % 3)) % levels));
        }
        // Every third entry takes its index as alpha, so entry 0 is fully transparent and entry 3
        // nearly so; the others are opaque.
        for (uint32_t i = 0; i < levels && layout.color == PngColor::Palette; ++i) {
            recipe.palette.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i),
                                      static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i % 3 == 0 ? i : 255)});
        }
        // The first pixel's own samples become the key, so at least one pixel must turn
        // transparent; grey uses only the first of the three. The alpha types have no key colour
        // in PNG, and the palette carries its own alpha.
        if (layout.color == PngColor::Grey || layout.color == PngColor::Rgb) {
            recipe.transparent_key = {{recipe.samples[0], recipe.samples[1], recipe.samples[2]}};
        }
        const DecodedImage plain = read_png(as_bytes(testing::make_png(recipe)));
        // Only this flag changes between the two files, so a difference in the pixels comes from
        // how the rows are stored and read.
        recipe.interlaced = true;
        const DecodedImage interlaced = read_png(as_bytes(testing::make_png(recipe)));
        EXPECT_EQ(plain.layout, interlaced.layout);
        EXPECT_EQ(plain.truncation, std::nullopt);
        EXPECT_TRUE(same_pixels(interlaced.rgba, plain.rgba));
    }
}

// ---- Files whose image data is damaged or does not match the header --------------------------

TEST(PngReader, DamagedOrMismatchedImageDataKeepsWhatDecodes) {
    using testing::PARTIAL;
    using testing::SIDE;
    const RgbaImage image = testing::repetitive_image();
    for (const testing::DamageCase& c : testing::damage_cases(image)) {
        SCOPED_TRACE(c.name);
        // With no usable row the reader must throw instead of returning a blank picture, and the
        // message must start with this text.
        if (c.intact_rows == 0) {
            EXPECT_THAT([&] { (void)read_png(as_bytes(c.file)); },
                        ::testing::ThrowsMessage<std::runtime_error>(::testing::StartsWith("PNG 数据不完整")));
            continue;
        }
        const DecodedImage decoded = read_png(as_bytes(c.file));
        ASSERT_EQ(decoded.rgba.width(), SIDE);
        ASSERT_EQ(decoded.rgba.height(), SIDE);
        uint32_t intact = 0;
        while (intact < SIDE && std::memcmp(decoded.rgba.row(intact), image.row(intact), image.row_bytes()) == 0) ++intact;
        // Unless the case is PARTIAL, every row after the intact ones must be blank; with all 128
        // rows intact this is 0 and the last loop does not run.
        uint32_t missing = SIDE - intact;
        if (c.intact_rows == PARTIAL) {
            EXPECT_GT(intact, 0u);
            EXPECT_LT(intact, SIDE);
            ASSERT_TRUE(decoded.truncation.has_value());
            // Here the reader's own count is used, because the exact row where damage shows is not
            // fixed by the case.
            missing = decoded.truncation->missing_rows;
            EXPECT_LE(missing, SIDE - intact);
            // One row of wrong pixels may stand between the intact and the missing ones. With 60
            // intact rows the reader may report 68 missing, or 67 if row 60 came from damaged
            // data; the blank check then starts at row 61.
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
