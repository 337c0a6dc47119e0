/*
 * Builds bitmaps in memory from a BmpSpec, decodes them with read_bmp and compares layout, size
 * and pixels with known colours. A table of variants drives the plain decoding test in both row
 * orders; further tests cover short palettes, run-length streams, cut pixel data, refused headers
 * and oversized claims. Two kinds of missing data are told apart: a palette index without an entry
 * reads as opaque black, while a pixel the data never reached stays transparent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"

namespace vitrell {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using testing::as_bytes;
using testing::BmpHeader;
using testing::BmpSpec;
using testing::Rgba8;
using testing::all_pixels;

// Expected wherever the pixel data wrote nothing. Alpha 0 sets it apart from decoded black, {0, 0,
// 0, 255}.
constexpr Rgba8 CLEAR{0, 0, 0, 0};
// The colours are distinct, so a wrong index shows up as a wrong colour. An index meant to find
// one must stay within 0 to 7.
const std::vector<Rgba8> PALETTE = {{10, 20, 30, 255},   {250, 240, 230, 255}, {0, 128, 255, 255},
                                    {90, 60, 30, 255},   {1, 2, 3, 255},       {4, 5, 6, 255},
                                    {200, 100, 0, 255},  {7, 77, 177, 255}};

// A 3x2 image: values and expected colours are given top row first.
struct VariantCase {
    const char* name;
    BmpHeader header;
    uint16_t bits;
    uint32_t compression;
    // Red, green, blue, alpha, in that order. A bitfields variant with a zero alpha mask expects
    // the rgb layout.
    std::array<uint32_t, 4> masks;
    std::vector<uint32_t> values;
    std::vector<Rgba8> expected;
    PixelLayout layout;
};

std::vector<Rgba8> colours_of(std::initializer_list<int> indices) {
    std::vector<Rgba8> out;
    for (int i : indices) out.push_back(PALETTE[i]);
    return out;
}

// Value and colour lists are paired by position, so they must stay six long and in step. Several
// header types share a list, and editing one changes them all.
std::vector<VariantCase> variant_cases() {
    using testing::BMP_ALPHABITFIELDS;
    using testing::BMP_BITFIELDS;
    using testing::BMP_RGB;
    const std::vector<uint32_t> idx2 = {1, 0, 1, 0, 1, 1};
    const std::vector<uint32_t> idx16 = {2, 3, 1, 0, 7, 6};
    const std::vector<uint32_t> rgb24 = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x000000, 0xFFFFFF};
    const std::vector<Rgba8> rgb24_expected = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                               {0x12, 0x34, 0x56, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}};
    // 0x4210 sets the top bit of each five-bit channel: 16 of 31, and 16 * 255 / 31 = 131.6 rounds
    // to 132. 0x8000 sets just the bit that 5-5-5 leaves unused, so it must come out as opaque
    // black.
    const std::vector<uint32_t> rgb555 = {0x7C00, 0x03E0, 0x001F, 0x4210, 0x8000, 0x7FFF};
    const std::vector<Rgba8> rgb555_expected = {{255, 0, 0, 255},     {0, 255, 0, 255}, {0, 0, 255, 255},
                                                {132, 132, 132, 255}, {0, 0, 0, 255},   {255, 255, 255, 255}};
    // Green has six bits here: 0x0400 >> 5 = 32 of 63, and 32 * 255 / 63 = 129.5 gives 130.
    const std::vector<uint32_t> rgb565 = {0xF800, 0x07E0, 0x001F, 0x0400, 0x0000, 0xFFFF};
    const std::vector<Rgba8> rgb565_expected = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                                {0, 130, 0, 255}, {0, 0, 0, 255},   {255, 255, 255, 255}};
    // Alpha sits in the top byte: 0x01020304 is red 2, green 3, blue 4, alpha 1. 0x00FFFFFF must
    // stay white at alpha 0, so colour may not be multiplied by alpha.
    const std::vector<uint32_t> bgra = {0x80112233, 0x00FFFFFF, 0xFF000000, 0x7F7F7F7F, 0x01020304, 0xFFFFFFFF};
    const std::vector<Rgba8> bgra_with_alpha = {{0x11, 0x22, 0x33, 0x80}, {255, 255, 255, 0},
                                                {0, 0, 0, 255},           {0x7F, 0x7F, 0x7F, 0x7F},
                                                {2, 3, 4, 1},             {255, 255, 255, 255}};
    std::vector<Rgba8> bgrx = bgra_with_alpha;
    for (Rgba8& c : bgrx) c.a = 255;
    const std::array<uint32_t, 4> argb_masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    const std::array<uint32_t, 4> masks565 = {0xF800, 0x07E0, 0x001F, 0};
    const std::array<uint32_t, 4> none{};

    // Masks count only when the compression asks for them: the plain V5 variant carries an alpha
    // mask and still expects opaque rgb. In 1-5-5-5 the single alpha bit gives 0 or 255, so 0x001F
    // is blue with alpha 0. In 10-10-10-2, 0x7FF80000 splits into alpha 1 of 3 (85), red 1023 of
    // 1023 (255), green 512 of 1023 (127.6, so 128) and blue 0.
    return {
        {"core 1-bit", BmpHeader::Core, 1, BMP_RGB, none, idx2, colours_of({1, 0, 1, 0, 1, 1}), PixelLayout::palette},
        {"core 4-bit", BmpHeader::Core, 4, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"core 8-bit", BmpHeader::Core, 8, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"core 24-bit", BmpHeader::Core, 24, BMP_RGB, none, rgb24, rgb24_expected, PixelLayout::rgb},
        {"info 1-bit", BmpHeader::Info, 1, BMP_RGB, none, idx2, colours_of({1, 0, 1, 0, 1, 1}), PixelLayout::palette},
        {"info 2-bit", BmpHeader::Info, 2, BMP_RGB, none, {3, 2, 1, 0, 1, 2}, colours_of({3, 2, 1, 0, 1, 2}),
         PixelLayout::palette},
        {"info 4-bit", BmpHeader::Info, 4, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"info 8-bit", BmpHeader::Info, 8, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"info 16-bit 5-5-5", BmpHeader::Info, 16, BMP_RGB, none, rgb555, rgb555_expected, PixelLayout::rgb},
        {"info 24-bit", BmpHeader::Info, 24, BMP_RGB, none, rgb24, rgb24_expected, PixelLayout::rgb},
        {"info 32-bit ignores the fourth byte", BmpHeader::Info, 32, BMP_RGB, none, bgra, bgrx, PixelLayout::rgb},
        {"info 16-bit bitfields 5-6-5", BmpHeader::Info, 16, BMP_BITFIELDS, masks565, rgb565, rgb565_expected,
         PixelLayout::rgb},
        {"info 32-bit alpha bitfields", BmpHeader::Info, 32, BMP_ALPHABITFIELDS, argb_masks, bgra, bgra_with_alpha,
         PixelLayout::rgba},
        {"os/2 8-bit", BmpHeader::Os2, 8, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"os/2 24-bit", BmpHeader::Os2, 24, BMP_RGB, none, rgb24, rgb24_expected, PixelLayout::rgb},
        {"v2 16-bit bitfields 5-6-5", BmpHeader::V2, 16, BMP_BITFIELDS, masks565, rgb565, rgb565_expected,
         PixelLayout::rgb},
        {"v3 16-bit bitfields 1-5-5-5", BmpHeader::V3, 16, BMP_BITFIELDS, {0x7C00, 0x03E0, 0x001F, 0x8000},
         {0xFC00, 0x001F, 0x83E0, 0x8000, 0x7FFF, 0xFFFF},
         {{255, 0, 0, 255}, {0, 0, 255, 0}, {0, 255, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}},
         PixelLayout::rgba},
        {"v4 4-bit", BmpHeader::V4, 4, BMP_RGB, none, idx16, colours_of({2, 3, 1, 0, 7, 6}), PixelLayout::palette},
        {"v4 24-bit", BmpHeader::V4, 24, BMP_RGB, none, rgb24, rgb24_expected, PixelLayout::rgb},
        {"v4 32-bit bitfields with alpha", BmpHeader::V4, 32, BMP_BITFIELDS, argb_masks, bgra, bgra_with_alpha,
         PixelLayout::rgba},
        {"v5 1-bit", BmpHeader::V5, 1, BMP_RGB, none, idx2, colours_of({1, 0, 1, 0, 1, 1}), PixelLayout::palette},
        {"v5 16-bit 5-5-5", BmpHeader::V5, 16, BMP_RGB, none, rgb555, rgb555_expected, PixelLayout::rgb},
        {"v5 32-bit plain ignores header masks", BmpHeader::V5, 32, BMP_RGB, argb_masks, bgra, bgrx, PixelLayout::rgb},
        {"v5 32-bit bitfields without alpha", BmpHeader::V5, 32, BMP_BITFIELDS,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0}, bgra, bgrx, PixelLayout::rgb},
        {"v5 32-bit bitfields 10-10-10-2", BmpHeader::V5, 32, BMP_BITFIELDS,
         {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
         {0x7FF80000, 0x000003FF, 0xC0000000, 0x3FFFFFFF, 0x00000000, 0xFFFFFFFF},
         {{255, 128, 0, 85}, {0, 0, 255, 0}, {0, 0, 0, 255}, {255, 255, 255, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}},
         PixelLayout::rgba},
    };
}

TEST(BmpReader, DecodesEveryHeaderDepthAndRowOrder) {
    for (const VariantCase& c : variant_cases()) {
        for (bool top_down : {false, true}) {
            if (top_down && c.header == BmpHeader::Core) continue;  // a core header has no sign
            SCOPED_TRACE(std::string(c.name) + (top_down ? ", top-down" : ", bottom-up"));
            std::vector<uint32_t> stored = c.values;
            // Rotating by one row of three swaps the rows: a b c d e f becomes d e f a b c. This
            // holds for two rows; a taller image would need its rows reversed.
            if (!top_down) std::rotate(stored.begin(), stored.begin() + 3, stored.end());  // bottom row first
            BmpSpec recipe{.header = c.header,
                         .width = 3,
                         .height = top_down ? -2 : 2,
                         .bits = c.bits,
                         .compression = c.compression,
                         .masks = c.masks,
                         .pixels = testing::pack_bmp_rows(3, c.bits, stored)};
            // n bits can address 2^n entries: 2 at 1 bit, 4 at 2 bits. At 4 and 8 bits that is
            // more than PALETTE holds, and without the minimum the copy would run past its end.
            if (c.bits <= 8) {
                recipe.palette.assign(PALETTE.begin(), PALETTE.begin() + std::min<size_t>(PALETTE.size(), 1u << c.bits));
            }
            const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
            EXPECT_EQ(decoded.layout, c.layout);
            ASSERT_EQ(decoded.rgba.width(), 3u);
            ASSERT_EQ(decoded.rgba.height(), 2u);
            for (uint32_t i = 0; i < 6; ++i) {
                EXPECT_EQ(testing::pixel_at(decoded.rgba, i % 3, i / 3), c.expected[i]) << "pixel " << i;
            }
        }
    }
}

TEST(BmpReader, PaletteCountComesFromTheHeader) {
    // Two stored entries: index 5 has no colour and reads as opaque black, not as pixel bytes.
    const BmpSpec recipe{.width = 3, .height = 1, .bits = 8,
                       .palette = {PALETTE[0], PALETTE[1]}, .colors_used = 2,
                       .pixels = testing::pack_bmp_rows(3, 8, {1, 0, 5})};
    const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 0, 0), PALETTE[1]);
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 1, 0), PALETTE[0]);
    // A missing entry is neither an error nor a gap: the pixel was stored, so it is opaque, unlike
    // CLEAR.
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 2, 0), (Rgba8{0, 0, 0, 255}));
}

// A core header has no colour count, so the palette's length follows from the gap between header
// and pixel offset. Assuming sixteen entries would swallow the pixel row as colours.
TEST(BmpReader, ShortCorePaletteEndsWherePixelsBegin) {
    // A core header with two of sixteen possible entries; the pixel offset says where they end.
    const BmpSpec recipe{.header = BmpHeader::Core, .width = 4, .height = 1, .bits = 4,
                       .palette = {PALETTE[2], PALETTE[3]}, .pixels = testing::pack_bmp_rows(4, 4, {1, 0, 1, 2})};
    const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 0, 0), PALETTE[3]);
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 1, 0), PALETTE[2]);
    EXPECT_EQ(testing::pixel_at(decoded.rgba, 3, 0), (Rgba8{0, 0, 0, 255}));
}

// In the stream, 00 03 opens three literal indices, 1 2 3, plus a padding byte; 01 00 is one pixel
// of index 0; 00 00 ends the row; 00 02 02 01 moves two right and one up; 01 03 writes index 3
// once; 00 01 stops. The length 18 is passed because the zero bytes would otherwise end the string
// at once.
TEST(BmpReader, Rle8RunsAbsoluteRunsDeltasAndLineEnds) {
    // Stored rows run bottom-up: the bottom row gets an absolute run (padded) and a run, then a
    // line end; a delta skips to x=2 of the top row, which gets one pixel; then end of bitmap.
    const std::string stream("\x00\x03\x01\x02\x03\x00" "\x01\x00" "\x00\x00" "\x00\x02\x02\x01" "\x01\x03" "\x00\x01",
                             18);
    const BmpSpec recipe{.width = 4, .height = 3, .bits = 8, .compression = testing::BMP_RLE8,
                       .palette = PALETTE, .pixels = stream};
    const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
    EXPECT_EQ(decoded.layout, PixelLayout::palette);
    // The delta starts at x = 0 of the middle row, so that row is passed over whole. The last
    // bottom pixel was written with index 0 and gets PALETTE[0], not CLEAR.
    const std::vector<Rgba8> expected = {CLEAR,      CLEAR,      PALETTE[3], CLEAR,       // top
                                         CLEAR,      CLEAR,      CLEAR,      CLEAR,       // skipped
                                         PALETTE[1], PALETTE[2], PALETTE[3], PALETTE[0]};  // bottom
    EXPECT_EQ(all_pixels(decoded.rgba), expected);
}

// 05 12 alternates two nibbles: 1 2 1 2 1. 00 05 34 56 70 00 gives 3 4 5 6 7; the low nibble of 70
// is unused and the last byte is padding, which must be skipped or the next command is read from
// the wrong byte.
TEST(BmpReader, Rle4RunsAndPaddedAbsoluteRuns) {
    // Bottom row: a run of five alternating nibbles. Top row: five absolute nibbles in three bytes,
    // padded to four. A run longer than the row is clipped.
    const std::string stream("\x05\x12" "\x00\x00" "\x00\x05\x34\x56\x70\x00" "\x09\x77" "\x00\x01", 14);
    const BmpSpec recipe{.width = 5, .height = 2, .bits = 4, .compression = testing::BMP_RLE4,
                       .palette = PALETTE, .pixels = stream};
    const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
    // 09 77 starts when the top row is already full at x = 5, so its nine pixels are dropped. They
    // may neither fail the image nor spill into another row.
    const std::vector<Rgba8> expected = {PALETTE[3], PALETTE[4], PALETTE[5], PALETTE[6], PALETTE[7],
                                         PALETTE[1], PALETTE[2], PALETTE[1], PALETTE[2], PALETTE[1]};
    EXPECT_EQ(all_pixels(decoded.rgba), expected);
}

TEST(BmpReader, TruncatedPixelDataKeepsWhatArrived) {
    // 4x4, 24-bit, bottom-up: 12-byte rows. Two and a half stored rows survive.
    std::vector<uint32_t> values(16);
    for (uint32_t i = 0; i < 16; ++i) values[i] = 0x010101 * (i + 1);
    BmpSpec recipe{.width = 4, .height = 4, .bits = 24, .pixels = testing::pack_bmp_rows(4, 24, values)};
    // 30 bytes are two rows of 12 and 6 bytes of the third, which hold two pixels: levels 9 and
    // 10.
    recipe.pixels.resize(30);
    const DecodedImage decoded = read_bmp(as_bytes(testing::make_bmp(recipe)));
    const auto grey = [](uint8_t v) { return Rgba8{v, v, v, 255}; };
    // Stored row r is image row 3 - r and holds values 4r+1 .. 4r+4.
    const std::vector<Rgba8> expected = {CLEAR,    CLEAR,    CLEAR,    CLEAR,     //
                                         grey(9),  grey(10), CLEAR,    CLEAR,     //
                                         grey(5),  grey(6),  grey(7),  grey(8),   //
                                         grey(1),  grey(2),  grey(3),  grey(4)};
    EXPECT_EQ(all_pixels(decoded.rgba), expected);

    // 04 01 fills the bottom row with index 1 and 00 00 ends it. The final 02 is a run count whose
    // index is missing, so nothing may be written for it and the top row stays clear.
    BmpSpec rle{.width = 4, .height = 2, .bits = 8, .compression = testing::BMP_RLE8, .palette = PALETTE,
                .pixels = std::string("\x04\x01\x00\x00\x02", 5)};  // ends inside the second row's run
    const DecodedImage cut_rle = read_bmp(as_bytes(testing::make_bmp(rle)));
    EXPECT_EQ(all_pixels(cut_rle.rgba),
              (std::vector<Rgba8>{CLEAR, CLEAR, CLEAR, CLEAR, PALETTE[1], PALETTE[1], PALETTE[1], PALETTE[1]}));
}

TEST(BmpReader, DamagedOrUnsupportedHeadersFailWithAMessage) {
    const auto bmp = [](BmpSpec recipe) { return testing::make_bmp(recipe); };
    const std::string good = bmp({.width = 2, .height = 2, .bits = 24, .pixels = std::string(16, '\x7F')});
    std::string header_size_7 = good;
    // Byte 14 is the lowest byte of the header's own size field, which follows the 14-byte file
    // header and is little-endian. That size tells the header types apart, and 7 matches none.
    header_size_7[14] = 7;
    // Palette and pixel row are complete, so the compression value is what must be refused. Under
    // an OS/2 header, 3 does not mean bitfields.
    std::string os2_huffman = bmp({.header = BmpHeader::Os2, .width = 8, .height = 1, .bits = 1, .compression = 3,
                                   .palette = {PALETTE[0], PALETTE[1]}, .pixels = std::string(4, '\0')});
    // 30 bytes are the file header and 16 bytes of the next one. The top-down run-length case has
    // a palette and a valid end marker, which leaves its negative height as the reason to refuse
    // it.
    const std::pair<const char*, std::string> cases[] = {
        {"file header only", good.substr(0, 14)},
        {"info header cut", good.substr(0, 30)},
        {"header size 7", header_size_7},
        {"width 0", bmp({.width = 0, .height = 2, .bits = 24})},
        {"negative width", bmp({.width = -3, .height = 2, .bits = 24})},
        {"height 0", bmp({.width = 2, .height = 0, .bits = 24})},
        {"3 bits", bmp({.width = 2, .height = 2, .bits = 3, .palette = PALETTE})},
        {"embedded jpeg", bmp({.width = 2, .height = 2, .bits = 0, .compression = 4})},
        {"os/2 huffman", os2_huffman},
        {"bitfields at 24 bits", bmp({.width = 2, .height = 2, .bits = 24, .compression = testing::BMP_BITFIELDS,
                                      .masks = {0xFF0000, 0xFF00, 0xFF, 0}})},
        {"empty bitfields", bmp({.width = 2, .height = 2, .bits = 32, .compression = testing::BMP_BITFIELDS})},
        {"palette missing", bmp({.width = 2, .height = 2, .bits = 8})},
        {"top-down rle", bmp({.width = 2, .height = -2, .bits = 8, .compression = testing::BMP_RLE8,
                              .palette = PALETTE, .pixels = std::string("\x00\x01", 2)})},
        {"rle8 at 4 bits", bmp({.width = 2, .height = 2, .bits = 4, .compression = testing::BMP_RLE8,
                                .palette = PALETTE})},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THAT([&] { (void)read_bmp(as_bytes(bytes)); },
                    ThrowsMessage<std::runtime_error>(HasSubstr("BMP")))
            << name;
    }
}

TEST(BmpReader, HugeClaimedSizeIsRefusedBeforeAllocating) {
    for (int32_t height : {100000, -100000}) {
        // The file holds no pixels, and cut pixel data is tolerated, so the size check has to stop
        // it, for either sign of the height. 100000 * 100000 is 10^10, beyond 32 bits: a uint32_t
        // product would wrap to 1410065408.
        const std::string bytes = testing::make_bmp({.width = 100000, .height = height, .bits = 24});
        EXPECT_THAT([&] { (void)read_bmp(as_bytes(bytes)); },
                    ThrowsMessage<std::runtime_error>(HasSubstr("图像尺寸过大")))
            << "100000x100000";
    }
}

}  // namespace
}  // namespace vitrell
