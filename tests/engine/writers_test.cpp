/*
 * Writes images with the PNG, TIFF, WebP and JPEG writers into a temporary folder and reads the
 * files back, by format-specific helpers for header fields or by the program's own reader for
 * pixels. All four writers take one WriteRequest, so the rules about files are checked in loops
 * over them: an existing file is replaced as a whole, a refused or failed write leaves it as it
 * was, and nothing else stays in the folder. The other tests fix what each format keeps of colour
 * and alpha, how quality acts, and which sizes and qualities are refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/image_writers.hpp"
#include "readback.hpp"
#include "support/pixel_comparison.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace fs = std::filesystem;

struct Size {
    uint32_t width;
    uint32_t height;
};
// One pixel, a single row and column, and a size spanning several TIFF strips. The pattern has
// alpha-0 pixels with non-zero colour, so that a writer that drops or premultiplies shows it.
constexpr Size SIZES[] = {{1, 1}, {17, 1}, {1, 23}, {61, 397}};

using Writer = void (*)(const WriteRequest&);
// Plain function pointers with one signature, so a test can run the same request through each
// writer.
constexpr Writer ALL_WRITERS[] = {write_png, write_tiff, write_webp, write_jpeg};

// A cut-out as the program writes one: a smooth subject, opaque inside a disc with a soft edge,
// fully transparent outside with colour left under the alpha.
RgbaImage cut_out(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    // The disc is centred and reaches 0.4 of the shorter side: 48 pixels for a 160 x 120 image.
    const double radius = std::min(width, height) * 0.4;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double distance = std::hypot(x - width / 2.0, y - height / 2.0);
            // The edge is a ramp four pixels wide. On the radius alpha is 0.5, two pixels inside
            // it is 2 / 4 + 0.5 = 1, and two pixels outside it is 0; the clamp holds it there
            // beyond.
            const double alpha = std::clamp((radius - distance) / 4 + 0.5, 0.0, 1.0);
            // Multiplying before dividing keeps the integer ramps smooth. Red runs from 40 to at
            // most 199 and green from 200 down to at least 51, so neither wraps when cast to a
            // byte.
            set_pixel(image, x, y,
                      {static_cast<uint8_t>(40 + x * 160 / width), static_cast<uint8_t>(200 - y * 150 / height),
                       static_cast<uint8_t>(90 + (x + y) % 7), static_cast<uint8_t>(std::lround(alpha * 255))});
        }
    }
    return image;
}

// Whether the alpha differs by at most `alpha_tolerance` everywhere and the colour by at most
// `colour_tolerance` wherever the pixel is seen at all (alpha above 0) or, with `colour_under_clear`,
// everywhere. A failure names the first pixel beyond a tolerance.
::testing::AssertionResult close_pixels(const RgbaImage& actual, const RgbaImage& expected, int colour_tolerance,
                                        int alpha_tolerance, bool colour_under_clear = false) {
    // Comes before the loops because they walk the expected size and would read outside a smaller
    // actual image.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (uint32_t y = 0; y < expected.height(); ++y) {
        for (uint32_t x = 0; x < expected.width(); ++x) {
            const Rgba8 got = pixel_at(actual, x, y);
            const Rgba8 want = pixel_at(expected, x, y);
            const auto off = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)); };
            const int colour = std::max({off(got.r, want.r), off(got.g, want.g), off(got.b, want.b)});
            // Visibility is judged by the expected alpha. With an expected alpha of 0 and the flag
            // off, any colour passes, but the alpha itself is still checked.
            const bool seen = want.a > 0 || colour_under_clear;
            if (off(got.a, want.a) > alpha_tolerance || (seen && colour > colour_tolerance)) {
                return ::testing::AssertionFailure()
                       << "at (" << x << ", " << y << "): " << got << " instead of " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Searches the whole file for the four characters without walking the chunks. The trailing space
// matters for lossy data: "VP8 " does not match "VP8L" or "VP8X".
bool holds(const std::string& bytes, const std::string& fourcc) { return bytes.find(fourcc) != std::string::npos; }

TEST(PngWriter, WritesEightBitRgbaAtHighestCompressionAndReadsBackExactly) {
    TempDir dir;
    for (const Size size : SIZES) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RgbaImage image = pattern_rgba(size.width, size.height, true);
        const fs::path file = dir / "out.png";
        write_png({image, file});
        const PngReadback back = read_back_png(file);
        EXPECT_EQ(back.bit_depth, 8);
        EXPECT_EQ(back.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
        // These are the two level bits of the zlib header, where 3 stands for maximum compression.
        // Decoding does not depend on them, so the pixel comparison could not notice a change.
        EXPECT_EQ(back.zlib_level_flag, 3) << "deflate not set for the smallest output";
        EXPECT_TRUE(same_pixels(back.rgba, image));
    }
}

TEST(TiffWriter, WritesLzwRgbWithUnassociatedAlphaAndReadsBackExactly) {
    TempDir dir;
    for (const Size size : SIZES) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RgbaImage image = pattern_rgba(size.width, size.height, true);
        const fs::path file = dir / "out.tif";
        write_tiff({image, file});
        const TiffReadback back = read_back_tiff(file);
        EXPECT_EQ(back.photometric, PHOTOMETRIC_RGB);
        EXPECT_EQ(back.samples_per_pixel, 4);
        EXPECT_EQ(back.bits_per_sample, 8);
        EXPECT_EQ(back.compression, COMPRESSION_LZW);
        EXPECT_EQ(back.planar_config, PLANARCONFIG_CONTIG);
        // Unassociated alpha means that colour is stored without being multiplied by it. Marked as
        // associated, the same samples would be read as premultiplied and pixels with partial
        // alpha would come out different.
        EXPECT_EQ(back.extra_samples, std::vector<uint16_t>{EXTRASAMPLE_UNASSALPHA});
        EXPECT_TRUE(same_pixels(back.rgba, image)) << "colour under alpha 0 or alpha itself changed";
    }
}

TEST(Writers, ReplaceAnExistingFileAndLeaveNothingElseInTheFolder) {
    for (const Writer write : ALL_WRITERS) {
        TempDir dir;
        const fs::path file = dir / "out";
        write_file(file, "older content that must go");
        const RgbaImage image = pattern_rgba(9, 4, true);
        write({image, file});
        EXPECT_NE(read_file_bytes(file), "older content that must go");
        // The listing must hold the destination alone, so a temporary file left behind by a writer
        // fails the test.
        EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
    }
}

TEST(Writers, AFailedEncodingKeepsTheEarlierFile) {
    // libpng refuses a zero-sized image, so the encoder fails after the destination was chosen.
    TempDir dir;
    const fs::path file = dir / "out.png";
    write_file(file, "earlier result");
    const RgbaImage empty(0, 0);
    // What kind of exception is thrown does not matter here; the state of the folder afterwards
    // does.
    EXPECT_ANY_THROW(write_png({empty, file}));
    EXPECT_EQ(read_file_bytes(file), "earlier result");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

TEST(Writers, AMissingFolderFailsWithTheFileSystemMessage) {
    TempDir dir;
    const fs::path file = dir / "absent" / "out.tif";
    for (const Writer write : ALL_WRITERS) {
        EXPECT_THAT([&] { write({pattern_rgba(2, 2, true), file}); },
                    ThrowsMessage<std::runtime_error>(HasSubstr(testing::missing_folder_text())));
        // A writer must report the missing folder and not create it.
        EXPECT_FALSE(fs::exists(dir / "absent"));
    }
}

TEST(WebpWriter, LosslessKeepsTheAlphaAndEveryVisiblePixelExactly) {
    TempDir dir;
    const fs::path file = dir / "out.webp";
    for (const Size size : SIZES) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const RgbaImage image = pattern_rgba(size.width, size.height, true);
        write_webp({image, file});
        EXPECT_TRUE(holds(read_file_bytes(file), "VP8L")) << "not the lossless bitstream";
        // Tolerance 0 with the flag left off: alpha and visible colour must be exact, but the
        // encoder may change colour under alpha 0, which the pattern has.
        EXPECT_TRUE(close_pixels(read_image_file(file).rgba, image, 0, 0));
    }
    // Without transparency nothing is left out: every pixel comes back.
    const RgbaImage opaque = pattern_rgba(33, 20);
    write_webp({opaque, file});
    EXPECT_TRUE(same_pixels(read_image_file(file).rgba, opaque));
}

TEST(WebpWriter, LossyKeepsTheAlphaWholeAndSpendsBytesOnTheQuality) {
    TempDir dir;
    const RgbaImage image = cut_out(160, 120);
    // Holds the size of the previous quality's file, so each step up in quality must give a larger
    // one. Starting at 0, the first round asks only for a file that is not empty.
    size_t smaller = 0;
    for (const int quality : {20, 60, 95}) {
        SCOPED_TRACE(quality);
        const fs::path file = dir / ("q" + std::to_string(quality) + ".webp");
        write_webp({image, file, WriteRequest::NO_METADATA, quality});
        const std::string bytes = read_file_bytes(file);
        EXPECT_TRUE(holds(bytes, "VP8 ") && holds(bytes, "ALPH")) << "not lossy colour beside an alpha chunk";
        EXPECT_GT(bytes.size(), smaller);
        smaller = bytes.size();
        // A colour tolerance of 255 accepts any colour, so below 95 only the alpha is really
        // tested, and it must be exact at every quality.
        EXPECT_TRUE(close_pixels(read_image_file(file).rgba, image, quality >= 95 ? 12 : 255, 0));
    }
}

TEST(JpegWriter, WritesTheColourOnlyCloseToTheImageAtHighQuality) {
    TempDir dir;
    const fs::path file = dir / "out.jpg";
    const RgbaImage image = cut_out(96, 64);
    write_jpeg({image, file, WriteRequest::NO_METADATA, 95});
    const JpegHeaderReadback header = read_back_jpeg_header(file);
    EXPECT_EQ(header.components, 3);
    EXPECT_TRUE(header.jfif);
    EXPECT_FALSE(header.progressive);
    const DecodedImage back = read_image_file(file);
    EXPECT_EQ(back.layout, PixelLayout::rgb);
    // The colour as given, under transparent pixels too: flattening is the caller's part.
    RgbaImage opaque = image.clone();
    // JPEG has no alpha channel and reads back opaque, so the expected image gets alpha 255
    // throughout. This also makes every pixel count as seen, including those outside the disc.
    for (uint32_t y = 0; y < opaque.height(); ++y) {
        for (uint32_t x = 0; x < opaque.width(); ++x) opaque.pixel(x, y)[3] = 255;
    }
    EXPECT_TRUE(close_pixels(back.rgba, opaque, 10, 0, true));
}

TEST(JpegWriter, HalvesTheChromaBelowQuality90AndTakes90WithoutAQuality) {
    TempDir dir;
    const RgbaImage image = cut_out(64, 48);
    // 89 and 90 stand on either side of the switch, and a request without a quality has to fall on
    // the 90 side.
    const struct {
        std::optional<int> quality;
        std::array<int, 2> luma_sampling;  // 2 x 2 for 4:2:0, 1 x 1 for 4:4:4
    } cases[] = {{1, {2, 2}}, {50, {2, 2}}, {89, {2, 2}}, {90, {1, 1}}, {std::nullopt, {1, 1}}, {100, {1, 1}}};
    for (const auto& c : cases) {
        // The trace shows 0 for the case without a quality.
        SCOPED_TRACE(c.quality.value_or(0));
        write_jpeg({image, dir / "out.jpg", WriteRequest::NO_METADATA, c.quality});
        EXPECT_EQ(read_back_jpeg_header(dir / "out.jpg").luma_sampling, c.luma_sampling);
    }
    write_jpeg({image, dir / "default.jpg"});
    write_jpeg({image, dir / "90.jpg", WriteRequest::NO_METADATA, DEFAULT_JPEG_QUALITY});
    // Equal bytes show that leaving out the metadata and the quality is the same as asking for no
    // metadata and the default, in all that reaches the file.
    EXPECT_EQ(read_file_bytes(dir / "default.jpg"), read_file_bytes(dir / "90.jpg"));
    EXPECT_EQ(DEFAULT_JPEG_QUALITY, 90);
}

TEST(Writers, RefuseAQualityOutsideOneToHundredAndKeepTheEarlierFile) {
    TempDir dir;
    const fs::path file = dir / "out";
    write_file(file, "earlier result");
    for (const Writer write : {write_webp, write_jpeg}) {
        // 0 and 101 lie just outside the range. The exception must be std::invalid_argument, which
        // is not a std::runtime_error, so callers can tell a bad request from a failed write.
        for (const int quality : {0, 101, -3}) {
            EXPECT_THAT([&] { write({pattern_rgba(4, 4), file, WriteRequest::NO_METADATA, quality}); },
                        ThrowsMessage<std::invalid_argument>(HasSubstr("质量应在 1 到 100 之间：" + std::to_string(quality))));
        }
    }
    EXPECT_EQ(read_file_bytes(file), "earlier result");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

TEST(Writers, RefuseASizeTheFormatCannotHoldAndKeepTheEarlierFile) {
    // Each oversized case is one pixel past its limit on one side and a single pixel on the other,
    // which keeps the images small: 16384 x 1 takes 65536 bytes. Zero sizes have a message of
    // their own.
    const struct {
        Writer write;
        Size size;
        const char* message;
    } cases[] = {
        {write_webp, {16384, 1}, "图像尺寸超出 WebP 的上限（16383 像素）"},
        {write_webp, {1, 16384}, "图像尺寸超出 WebP 的上限（16383 像素）"},
        {write_webp, {0, 0}, "WebP 图像的宽度和高度不能为零"},
        {write_jpeg, {65501, 1}, "图像尺寸超出 JPEG 的上限（65500 像素）"},
        {write_jpeg, {0, 0}, "JPEG 图像的宽度和高度不能为零"},
    };
    TempDir dir;
    const fs::path file = dir / "out";
    write_file(file, "earlier result");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const RgbaImage image(c.size.width, c.size.height);
        // The message must name the destination before the reason.
        EXPECT_THAT([&] { c.write({image, file}); },
                    ThrowsMessage<std::runtime_error>(HasSubstr(path_to_utf8(file) + ": " + c.message)));
    }
    // The file was written once before the loop, so one check at the end covers every refused
    // case.
    EXPECT_EQ(read_file_bytes(file), "earlier result");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

}  // namespace
}  // namespace vitrell::testing
