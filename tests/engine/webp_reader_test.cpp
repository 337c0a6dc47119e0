/*
 * Encodes small images in memory, decodes them with read_webp and compares pixels, alpha and
 * reported layout with the source. Lossless files must match exactly, lossy ones closely in colour
 * and exactly in alpha, and an animation must give its first frame alone. Later tests damage the
 * encoded bytes at fixed offsets of the RIFF container: a file cut within its image data still
 * gives the rows decoded so far, whereas a broken header or an oversized canvas must throw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/image/image_limits.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"

namespace vitrell {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

using testing::as_bytes;
using testing::Rgba8;
using testing::same_pixels;

// Looks at all four channels, so a row with colour left under alpha 0 does not count as clear.
bool row_is_clear(const RgbaImage& image, uint32_t y) {
    for (size_t i = 0; i < image.row_bytes(); ++i) {
        if (image.row(y)[i] != 0) return false;
    }
    return true;
}

TEST(WebpReader, LosslessReadsBackExactlyWithTheRightLayout) {
    RgbaImage translucent = testing::pattern_rgba(19, 7, true);
    testing::set_pixel(translucent, 0, 0, {11, 22, 33, 0});  // colour under clear alpha survives
    const RgbaImage opaque = testing::pattern_rgba(19, 7);
    // The layout tells whether the image has any transparency, while the decoded pixels are RGBA
    // in both cases and can be compared directly.
    const struct {
        const RgbaImage* image;
        PixelLayout layout;
    } cases[] = {{&translucent, PixelLayout::rgba}, {&opaque, PixelLayout::rgb}};
    for (const auto& c : cases) {
        const DecodedImage decoded = read_webp(as_bytes(testing::make_webp(*c.image, true)));
        EXPECT_EQ(decoded.layout, c.layout);
        EXPECT_TRUE(same_pixels(decoded.rgba, *c.image));
    }
}

TEST(WebpReader, LossyKeepsColoursCloseAndAlphaExact) {
    RgbaImage image = testing::solid_rgba(32, 32, {30, 140, 220, 255});
    const DecodedImage opaque = read_webp(as_bytes(testing::make_webp(image, false, 95)));
    EXPECT_EQ(opaque.layout, PixelLayout::rgb);
    const Rgba8 centre = testing::pixel_at(opaque.rgba, 16, 16);
    EXPECT_NEAR(centre.r, 30, 6);
    EXPECT_NEAR(centre.g, 140, 6);
    EXPECT_NEAR(centre.b, 220, 6);
    EXPECT_EQ(centre.a, 255);

    // Only the top row becomes transparent. Alpha is coded apart from the colour and without loss
    // here, so rows 0 and 1 must read exactly 0 and 255 although they share a block of lossy
    // colour.
    for (uint32_t x = 0; x < 32; ++x) testing::set_pixel(image, x, 0, {30, 140, 220, 0});
    const DecodedImage with_alpha = read_webp(as_bytes(testing::make_webp(image, false, 95)));
    EXPECT_EQ(with_alpha.layout, PixelLayout::rgba);
    EXPECT_EQ(testing::pixel_at(with_alpha.rgba, 5, 0).a, 0);
    EXPECT_EQ(testing::pixel_at(with_alpha.rgba, 5, 1).a, 255);
}

TEST(WebpReader, AnimationGivesItsFirstFrameOnTheCanvas) {
    RgbaImage first = testing::solid_rgba(12, 10, {255, 0, 0, 255});
    const RgbaImage second = testing::solid_rgba(12, 10, {0, 0, 255, 255});
    std::vector<RgbaImage> opaque_frames;
    opaque_frames.push_back(first.clone());
    opaque_frames.push_back(second.clone());
    const DecodedImage opaque = read_webp(as_bytes(testing::make_animated_webp(opaque_frames)));
    EXPECT_EQ(opaque.layout, PixelLayout::rgb);
    EXPECT_TRUE(same_pixels(opaque.rgba, first));

    // One transparent column in the first frame, over an opaque blue second frame: any blending of
    // the two would fill the column.
    for (uint32_t y = 0; y < 10; ++y) testing::set_pixel(first, 4, y, {0, 0, 0, 0});
    std::vector<RgbaImage> frames;
    frames.push_back(first.clone());
    frames.push_back(second.clone());
    const DecodedImage translucent = read_webp(as_bytes(testing::make_animated_webp(frames)));
    EXPECT_EQ(translucent.layout, PixelLayout::rgba);
    EXPECT_TRUE(same_pixels(translucent.rgba, first));
}

// The fixed seed gives the same noise on each run. Noise hardly compresses, which spreads the data
// over all rows, and full alpha means that no decoded row can be taken for a clear one.
RgbaImage noise_image(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    std::mt19937 random(3);
    for (size_t i = 0; i < image.byte_size(); ++i) image.data()[i] = static_cast<uint8_t>(random());
    for (size_t i = 3; i < image.byte_size(); i += 4) image.data()[i] = 255;
    return image;
}

TEST(WebpReader, TruncatedDataKeepsTheDecodedRows) {
    const RgbaImage image = noise_image(64, 64);
    for (bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        const std::string webp = testing::make_webp(image, lossless, 90);
        const DecodedImage whole = read_webp(as_bytes(webp));
        // Keeps 60 percent of the file, which ends inside the image data, past the headers.
        const DecodedImage cut = read_webp(as_bytes(webp.substr(0, webp.size() * 6 / 10)));
        ASSERT_EQ(cut.rgba.height(), 64u);
        uint32_t kept = 0;
        // Counts the leading rows equal to those of the whole file. The bound is tested first, so
        // row 64 is never touched.
        while (kept < 64 && std::memcmp(cut.rgba.row(kept), whole.rgba.row(kept), whole.rgba.row_bytes()) == 0) {
            ++kept;
        }
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, 64u);
        // From the first differing row on, everything must be zero, so a row is either fully
        // decoded or clear and never half filled.
        for (uint32_t y = kept; y < 64; ++y) EXPECT_TRUE(row_is_clear(cut.rgba, y)) << "row " << y;
    }
}

TEST(WebpReader, IncompleteHeaderOrGarbageFails) {
    const std::string webp = testing::make_webp(testing::pattern_rgba(8, 8), true);
    std::string bad_chunk = webp;
    // The first chunk's name follows "RIFF", the size and "WEBP", four bytes each, hence offset
    // 12.
    bad_chunk.replace(12, 4, "XXXX");
    // The chunk header ends at byte 20, so a cut at 22 leaves two bytes of image header. The
    // garbage case has consistent sizes, 4 + 8 + 20 = 32 for RIFF and 20 for the chunk, so only
    // its content can be refused.
    const std::pair<const char*, std::string> cases[] = {
        {"riff header only", webp.substr(0, 12)},
        {"cut inside the image header", webp.substr(0, 22)},
        {"unknown chunk instead of the image", bad_chunk},
        {"garbage", std::string("RIFF\x20\0\0\0WEBPVP8 \x14\0\0\0", 20) + std::string(20, '\x55')},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_THAT([&] { (void)read_webp(as_bytes(bytes)); },
                    ThrowsMessage<std::runtime_error>(HasSubstr("WebP")))
            << name;
    }
}

TEST(WebpReader, HugeCanvasIsRefusedBeforeAllocating) {
    // The format itself caps the area below 2^32 pixels.
    if (uint64_t{100000} * 42000 <= max_image_pixels()) GTEST_SKIP() << "this machine would accept the canvas";
    std::vector<RgbaImage> frames;
    frames.push_back(testing::solid_rgba(4, 4, {1, 2, 3, 255}));
    frames.push_back(testing::solid_rgba(4, 4, {4, 5, 6, 255}));
    std::string webp = testing::make_animated_webp(frames);
    ASSERT_EQ(webp.substr(12, 4), "VP8X");
    // Canvas width and height minus one, 24-bit little-endian, after the flags and reserved bytes.
    const char width[3] = {'\x9F', '\x86', '\x01'};   // 99999
    const char height[3] = {'\x0F', '\xA4', '\x00'};  // 41999
    // The canvas fields start after 12 bytes of RIFF header, 8 of chunk header and 4 of flags and
    // reserved bytes. Three bytes replace three, so the sizes in the file stay true; the arrays
    // have no terminator, hence the explicit count.
    webp.replace(24, 3, width, 3);
    webp.replace(27, 3, height, 3);
    EXPECT_THAT([&] { (void)read_webp(as_bytes(webp)); },
                ThrowsMessage<std::runtime_error>(HasSubstr("图像尺寸过大")))
        << "a 100000x42000 canvas";
}

}  // namespace
}  // namespace vitrell
