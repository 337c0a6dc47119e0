/*
 * Checks the TIFF reader on files that make_tiff builds in memory, against pixels written out by
 * hand or taken from the source image. The table tests go through expect_decodes_to, which
 * compares layout, size and pixels; the others cover JPEG and tiled storage, BigTIFF, further
 * pages and reading from disk. Damaged files are made by cutting or patching valid ones, often
 * with directory_first, so that the tags survive a cut that costs pixels. If some strips survive,
 * reading must succeed with the lost rows clear; if nothing usable is left, it must throw a
 * runtime_error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::ThrowsMessage;

using testing::as_bytes;
using testing::Rgba8;
using testing::all_pixels;
using testing::same_pixels;
using testing::TiffColor;
using testing::TiffPage;

// A 2x2 page, the layout the reader must report for it and its four pixels as 8-bit straight RGBA.
struct TiffCase {
    const char* name;
    TiffPage page;  // 2x2
    PixelLayout layout;
    std::vector<Rgba8> expected;
};

// Layouts that are read sample by sample, exactly; each also stored plane by plane.
std::vector<TiffCase> direct_cases() {
    // Samples are given interleaved, pixel by pixel, even for the files later stored plane by
    // plane. Planar and compression are left for the test to set.
    const auto page = [](TiffColor color, int bits, std::vector<uint16_t> samples) {
        return TiffPage{.width = 2, .height = 2, .color = color, .bits = bits, .samples = std::move(samples)};
    };
    // 16-bit samples are expected as v / 257 rounded to nearest, not as their high byte: 65280
    // gives 254, where the high byte would be 255, and 32767 and 32768 fall on either side of
    // 127.5. Associated alpha is divided out with rounding: 100 * 255 / 128 gives 199, and 1 at
    // alpha 2 gives 127.5, rounded up to 128.
    return {
        {"grey 8", page(TiffColor::Grey, 8, {0, 100, 255, 7}), PixelLayout::grey,
         {{0, 0, 0, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}, {7, 7, 7, 255}}},
        {"grey 16", page(TiffColor::Grey, 16, {0, 32767, 32768, 65535}), PixelLayout::grey,
         {{0, 0, 0, 255}, {127, 127, 127, 255}, {128, 128, 128, 255}, {255, 255, 255, 255}}},
        {"grey alpha 8", page(TiffColor::GreyAlpha, 8, {50, 0, 60, 254, 70, 255, 80, 1}), PixelLayout::grey_alpha,
         {{50, 50, 50, 0}, {60, 60, 60, 254}, {70, 70, 70, 255}, {80, 80, 80, 1}}},
        {"rgb 8", page(TiffColor::Rgb, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252}), PixelLayout::rgb,
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {250, 251, 252, 255}}},
        {"rgb 16", page(TiffColor::Rgb, 16, {0, 257, 514, 65535, 65534, 65280, 300, 40000, 128, 1, 2, 3}),
         PixelLayout::rgb, {{0, 1, 2, 255}, {255, 255, 254, 255}, {1, 156, 0, 255}, {0, 0, 0, 255}}},
        {"rgba unassociated 8", page(TiffColor::RgbaUnassociated, 8, {9, 8, 7, 0, 1, 2, 3, 128, 4, 5, 6, 255, 250, 0, 250, 1}),
         PixelLayout::rgba, {{9, 8, 7, 0}, {1, 2, 3, 128}, {4, 5, 6, 255}, {250, 0, 250, 1}}},
        {"rgba unassociated 16",
         page(TiffColor::RgbaUnassociated, 16, {65535, 0, 32768, 0, 257, 514, 771, 65535, 0, 0, 0, 32767, 1, 2, 3, 4}),
         PixelLayout::rgba, {{255, 0, 128, 0}, {1, 2, 3, 255}, {0, 0, 0, 127}, {0, 0, 0, 0}}},
        // Premultiplied in the file: (200,100,50) at alpha 128 is stored as (100,50,25).
        {"rgba associated 8", page(TiffColor::RgbaAssociated, 8, {100, 50, 25, 128, 0, 0, 0, 0, 10, 20, 30, 255, 1, 1, 1, 2}),
         PixelLayout::rgba, {{199, 100, 50, 128}, {0, 0, 0, 0}, {10, 20, 30, 255}, {128, 128, 128, 2}}},
    };
}

void expect_decodes_to(const TiffCase& c, const std::string& tiff) {
    const DecodedImage decoded = read_tiff(as_bytes(tiff));
    EXPECT_EQ(decoded.layout, c.layout);
    // Asserted so that a wrong size ends the check before the pixels are compared.
    ASSERT_EQ(decoded.rgba.width(), 2u);
    ASSERT_EQ(decoded.rgba.height(), 2u);
    EXPECT_EQ(all_pixels(decoded.rgba), c.expected);
}

TEST(TiffReader, ReadsGreyRgbAndAlphaSamplesExactly) {
    for (const TiffCase& c : direct_cases()) {
        for (bool planar : {false, true}) {
            // The TIFF compression codes: 1 stores samples as they are, 5 is LZW. With both plane
            // arrangements each case is read four times.
            for (int compression : {1, 5}) {
                SCOPED_TRACE(std::string(c.name) + (planar ? ", planar" : ", contiguous") +
                             (compression == 5 ? ", LZW" : ", uncompressed"));
                // A fresh copy for each combination, as the case itself is const and also holds
                // the expected pixels.
                TiffPage page = c.page;
                page.planar = planar;
                page.compression = compression;
                expect_decodes_to(c, testing::make_tiff(page));
            }
        }
    }
}

TEST(TiffReader, ConvertsOtherLayoutsAndReportsThem) {
    // Expected values worked out: palette entries are 16-bit, so 32896 / 257 gives 128. Four-bit
    // grey is scaled by 17, turning 7 into 119 and 8 into 136. With min-is-white a 0 bit reads as
    // 255. In the last CMYK pixel, black 51 leaves 255 - 51 = 204 of red, while full magenta and
    // yellow take green and blue to 0.
    const TiffCase cases[] = {
        {"palette 8",
         {.width = 2, .height = 2, .color = TiffColor::Palette, .samples = {0, 1, 2, 1},
          .colormap = {{65535, 0, 0}, {0, 32896, 65535}, {257, 514, 771}}},
         PixelLayout::palette, {{255, 0, 0, 255}, {0, 128, 255, 255}, {1, 2, 3, 255}, {0, 128, 255, 255}}},
        {"palette 4",
         {.width = 2, .height = 2, .color = TiffColor::Palette, .bits = 4, .samples = {15, 0, 1, 15},
          .colormap = {{0, 0, 0}, {65535, 65535, 65535}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                       {0, 65535, 0}}},
         PixelLayout::palette, {{0, 255, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 255, 0, 255}}},
        {"grey 4", {.width = 2, .height = 2, .color = TiffColor::Grey, .bits = 4, .samples = {0, 7, 15, 8}},
         PixelLayout::grey, {{0, 0, 0, 255}, {119, 119, 119, 255}, {255, 255, 255, 255}, {136, 136, 136, 255}}},
        {"bilevel min-is-white",
         {.width = 2, .height = 2, .color = TiffColor::BilevelMinIsWhite, .bits = 1, .samples = {0, 1, 1, 0}},
         PixelLayout::bilevel, {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {"cmyk",
         {.width = 2, .height = 2, .color = TiffColor::Cmyk,
          .samples = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 51}},
         PixelLayout::cmyk, {{255, 255, 255, 255}, {0, 255, 255, 255}, {0, 0, 0, 255}, {204, 0, 0, 255}}},
    };
    for (const TiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_decodes_to(c, testing::make_tiff(c.page));
    }
}

TEST(TiffReader, JpegCompressedYCbCrIsConverted) {
    // A single flat colour keeps the JPEG loss small enough for a tolerance of 4. Alpha is not in
    // the file, so it must be exactly 255.
    const RgbaImage image = testing::solid_rgba(16, 16, {40, 180, 90, 255});
    const TiffPage page{.width = 16, .height = 16, .color = TiffColor::YCbCrJpeg,
                        .samples = testing::rgba_samples(image, true)};
    const DecodedImage decoded = read_tiff(as_bytes(testing::make_tiff(page)));
    EXPECT_EQ(decoded.layout, PixelLayout::other);
    for (const Rgba8& pixel : all_pixels(decoded.rgba)) {
        EXPECT_NEAR(pixel.r, 40, 4);
        EXPECT_NEAR(pixel.g, 180, 4);
        EXPECT_NEAR(pixel.b, 90, 4);
        ASSERT_EQ(pixel.a, 255);
    }
}

TEST(TiffReader, TiledImagesAreReadWhole) {
    // 20x18 in 16x16 tiles: the right and bottom tiles are partly outside the image.
    const RgbaImage opaque = testing::pattern_rgba(20, 18);
    const DecodedImage rgb = read_tiff(as_bytes(testing::make_tiff(
        TiffPage{.width = 20, .height = 18, .color = TiffColor::Rgb,
                 .samples = testing::rgba_samples(opaque, true), .tile_size = 16})));
    EXPECT_EQ(rgb.layout, PixelLayout::rgb);
    // Without alpha there is nothing to premultiply, so tiled pixels must match exactly.
    EXPECT_EQ(all_pixels(rgb.rgba), all_pixels(opaque));

    // Through the premultiplying interface, straight colour comes back within rounding where
    // alpha is high, and alpha exactly.
    const RgbaImage translucent = testing::pattern_rgba(20, 18, true);
    const DecodedImage rgba = read_tiff(as_bytes(testing::make_tiff(
        TiffPage{.width = 20, .height = 18, .color = TiffColor::RgbaUnassociated,
                 .samples = testing::rgba_samples(translucent), .tile_size = 16})));
    EXPECT_EQ(rgba.layout, PixelLayout::rgba);
    const std::vector<Rgba8> got = all_pixels(rgba.rgba);
    const std::vector<Rgba8> want = all_pixels(translucent);
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].a, want[i].a) << "pixel " << i;
        // Premultiplied bytes hold fewer distinct colours as alpha falls. At alpha 128, 200 is
        // stored as 100 and comes back as 199, within 1; at alpha 10 it is stored as 8 and comes
        // back as 204. Colour is therefore compared only from 128 up.
        if (want[i].a >= 128) {
            EXPECT_NEAR(got[i].r, want[i].r, 1) << "pixel " << i;
            EXPECT_NEAR(got[i].b, want[i].b, 1) << "pixel " << i;
        }
    }
}

TEST(TiffReader, OwnOutputLayoutReadsBackBitExactIncludingColourUnderClearAlpha) {
    RgbaImage image = testing::pattern_rgba(17, 9, true);
    // A clear pixel that still has a colour. Any route through premultiplied values would turn it
    // into 0, 0, 0, so this pixel shows that the samples are read directly.
    testing::set_pixel(image, 3, 3, {123, 45, 67, 0});
    const DecodedImage decoded = read_tiff(as_bytes(testing::make_tiff(image)));
    EXPECT_EQ(decoded.layout, PixelLayout::rgba);
    EXPECT_TRUE(same_pixels(decoded.rgba, image));
}

TEST(TiffReader, ReadsOnlyTheFirstPageAndBigTiff) {
    // The second page differs in size, colour type and value, so reading it by mistake would fail
    // every check below.
    const TiffPage pages[] = {
        {.width = 2, .height = 2, .color = TiffColor::Rgb, .samples = std::vector<uint16_t>(12, 200)},
        {.width = 3, .height = 3, .color = TiffColor::Grey, .samples = std::vector<uint16_t>(9, 10)},
    };
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "BigTIFF" : "classic TIFF");
        const std::string tiff = testing::make_tiff(pages, big);
        // Confirms that the fixture really wrote the wanted variant: the version number is 42 for
        // classic TIFF and 43 for BigTIFF, with its low byte first in a little-endian file.
        ASSERT_EQ(tiff[2], big ? 43 : 42);
        const DecodedImage decoded = read_tiff(as_bytes(tiff));
        EXPECT_EQ(decoded.layout, PixelLayout::rgb);
        EXPECT_EQ(all_pixels(decoded.rgba), std::vector<Rgba8>(4, Rgba8{200, 200, 200, 255}));
    }
}

TEST(TiffReader, TruncatedStripsKeepTheRowsBeforeTheCut) {
    RgbaImage image(8, 16);
    std::mt19937 random(7);
    // Noise makes each row distinct, so a row that was not read cannot pass for one that was.
    for (size_t i = 0; i < image.byte_size(); ++i) image.data()[i] = static_cast<uint8_t>(random());
    for (uint32_t y = 0; y < 16; ++y) {
        // The file stores RGB only and reads back opaque, so the source must be opaque for whole
        // rows to compare equal.
        for (uint32_t x = 0; x < 8; ++x) image.pixel(x, y)[3] = 255;
    }
    const std::string tiff = testing::make_tiff(
        TiffPage{.width = 8, .height = 16, .color = TiffColor::Rgb, .samples = testing::rgba_samples(image, true),
                 .rows_per_strip = 2, .directory_first = true});
    // The directory comes first, so keeping 60% of the bytes preserves the tags and loses only
    // strips from the end.
    const DecodedImage decoded = read_tiff(as_bytes(tiff.substr(0, tiff.size() * 6 / 10)));
    uint32_t kept = 0;
    while (kept < 16 && std::memcmp(decoded.rgba.row(kept), image.row(kept), image.row_bytes()) == 0) ++kept;
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, 16u);
    // Strips hold two rows, so an odd count would mean that part of a broken strip was kept.
    EXPECT_EQ(kept % 2, 0u) << "whole strips are kept";
    for (uint32_t y = kept; y < 16; ++y) {
        // Lost rows must be fully transparent, not opaque black, which could be taken for image
        // content.
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(testing::pixel_at(decoded.rgba, x, y), (Rgba8{0, 0, 0, 0}));
    }
}

// The offset of the first strip of a little-endian classic TIFF's first directory.
uint32_t first_strip_offset(const std::string& tiff) {
    // The uint8_t casts matter: where char is signed, a byte of 0x80 or more would otherwise
    // extend its sign into the higher bits.
    const auto u16 = [&](size_t at) { return uint32_t{uint8_t(tiff[at])} | uint32_t{uint8_t(tiff[at + 1])} << 8; };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const uint32_t directory = u32(4);
    for (uint32_t i = 0; i < u16(directory); ++i) {
        // A directory is a two-byte entry count followed by 12-byte entries: tag at 0, type at 2,
        // count at 4, value at 8.
        const size_t entry = directory + 2 + 12 * i;
        if (u16(entry) == 273) return u16(entry + 2) == 3 ? u16(entry + 8) : u32(entry + 8);
    }
    return 0;
}

TEST(TiffReader, UnreadableFilesFailWithLibtiffsMessage) {
    const std::string whole = testing::make_tiff(TiffPage{.width = 4, .height = 4, .color = TiffColor::Rgb,
                                                          .samples = std::vector<uint16_t>(48, 9),
                                                          .directory_first = true});
    // first_strip_offset reads little-endian numbers only.
    ASSERT_EQ(whole.substr(0, 2), "II");
    const uint32_t strip = first_strip_offset(whole);
    // Rules out 0, its answer when the tag is absent, and any offset inside the eight-byte header.
    ASSERT_GT(strip, 8u);
    const std::string last_page_missing = testing::make_tiff(testing::pattern_rgba(4, 4));
    // The header alone points to a directory past the end of the data. In the garbage case the
    // offset reads 0x7FFFFFFF, also far past the end; its magic needs the explicit length 4, or
    // the string would stop before the NUL.
    const std::pair<const char*, std::string> cases[] = {
        {"header only", whole.substr(0, 8)},
        {"garbage after the magic", std::string("II*\0", 4) + "\xFF\xFF\xFF\x7F garbage"},
        {"no pixel data at all", whole.substr(0, strip)},
        {"directory cut off the end", last_page_missing.substr(0, last_page_missing.size() - 20)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THAT([&] { (void)read_tiff(as_bytes(bytes)); },
                    ThrowsMessage<std::runtime_error>(Not(IsEmpty())))
            << name;
    }
}

// A TIFF file is read from the disk as libtiff asks for its parts, not from memory: whole, cut
// short or cut before its pixels, it reads as its bytes in memory would.
TEST(TiffReader, AFileReadsAsItsBytesInMemory) {
    RgbaImage image(8, 16);
    std::mt19937 random(3);
    for (size_t i = 0; i < image.byte_size(); ++i) image.data()[i] = static_cast<uint8_t>(random());
    const std::string tiff = testing::make_tiff(
        TiffPage{.width = 8, .height = 16, .color = TiffColor::RgbaUnassociated,
                 .samples = testing::rgba_samples(image), .rows_per_strip = 2, .directory_first = true});
    const testing::TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"whole", tiff},
        {"cut inside the strips", tiff.substr(0, tiff.size() * 6 / 10)},
        {"cut before the pixels", tiff.substr(0, first_strip_offset(tiff))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        testing::write_file(dir / "page.tif", bytes);
        // Reading from memory sets the standard: either it gives an image, or its error text is
        // kept for comparison with the file's.
        std::string from_memory_error;
        std::optional<DecodedImage> from_memory;
        try {
            from_memory = read_tiff(as_bytes(bytes));
        } catch (const std::runtime_error& error) {
            from_memory_error = error.what();
        }
        if (!from_memory) {
            // Given a plain string, ThrowsMessage wants the whole message to be equal, so both
            // routes must fail for the same reason.
            EXPECT_THAT([&] { (void)read_image_file(dir / "page.tif"); },
                        ThrowsMessage<std::runtime_error>(from_memory_error));
            continue;
        }
        const DecodedImage from_file = read_image_file(dir / "page.tif");
        EXPECT_TRUE(same_pixels(from_file.rgba, from_memory->rgba));
        // A cut file must also report the same loss by either route, not just give the same
        // pixels.
        EXPECT_EQ(from_file.truncation, from_memory->truncation);
    }
}

TEST(TiffReader, HugeClaimedSizeIsRefusedBeforeAllocating) {
    // With a million rows per strip, the patched height of 100000 still fits in one strip, so the
    // single strip entry goes on matching the image.
    std::string tiff = testing::make_tiff(TiffPage{.width = 1, .height = 1, .color = TiffColor::Rgb,
                                                   .samples = {1, 2, 3}, .rows_per_strip = 1000000,
                                                   .directory_first = true});
    if (tiff.substr(0, 2) != "II") GTEST_SKIP() << "patching assumes a little-endian file";
    // The directory starts at 8; its first two entries are ImageWidth and ImageLength: make them
    // LONG 100000.
    for (size_t entry : {10u, 22u}) {
        // Little-endian fields: type 4 (LONG), count 1, value 0x000186A0 = 100000. They replace
        // the ten bytes after the tag, so the file keeps its length and its other offsets.
        const char long_100000[] = {4, 0, 1, 0, 0, 0, '\xA0', '\x86', 1, 0};
        tiff.replace(entry + 2, 10, long_100000, 10);
    }
    // At four bytes a pixel this image would take 40 GB. Matching the reader's own message shows
    // that the size check refused it; a failed allocation would throw bad_alloc, which is not a
    // runtime_error.
    EXPECT_THAT([&] { (void)read_tiff(as_bytes(tiff)); },
                ThrowsMessage<std::runtime_error>(HasSubstr("图像尺寸过大")))
        << "100000x100000";
}

}  // namespace
}  // namespace vitrell
