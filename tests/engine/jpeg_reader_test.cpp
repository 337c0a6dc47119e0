/*
 * Checks read_jpeg on JPEG data built in memory: the colours and layout it reports, its handling
 * of Exif orientation and of cut data, and the errors it throws. Most images are solid or
 * two-coloured, so an expected pixel can be worked out by hand and compared within a small
 * tolerance. The failure cases start from a valid JPEG and cut or patch its bytes at marker
 * positions, or use bytes that hold no image at all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/codecs/image_readers.hpp"
#include "engine/image/image_limits.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::ThrowsMessage;

using testing::as_bytes;
using testing::JpegColor;
using testing::JpegSpec;
using testing::Rgba8;

// Lossy coding and colour conversion may shift a channel by a few steps, so exact equality would
// be too strict.
constexpr int TOLERANCE = 3;

// Alpha is compared exactly, because JPEG stores none and the reader has to set it to 255 itself.
void expect_near(Rgba8 actual, Rgba8 expected) {
    EXPECT_NEAR(actual.r, expected.r, TOLERANCE);
    EXPECT_NEAR(actual.g, expected.g, TOLERANCE);
    EXPECT_NEAR(actual.b, expected.b, TOLERANCE);
    EXPECT_EQ(actual.a, 255);
}

// A solid 16x16 image (whole blocks, so lossy coding keeps the colour).
JpegSpec solid(JpegColor color, std::vector<uint8_t> pixel) {
    JpegSpec recipe{.width = 16, .height = 16, .color = color};
    // `pixel` needs one value for each component of `color`: one for grey, three for RGB, four for
    // CMYK. Its values are appended 256 times, once for each pixel.
    for (int i = 0; i < 16 * 16; ++i) recipe.samples.insert(recipe.samples.end(), pixel.begin(), pixel.end());
    return recipe;
}

TEST(JpegReader, ConvertsEveryColourSpaceToOpaqueRgb) {
    struct Case {
        const char* name;
        JpegSpec recipe;
        PixelLayout layout;
        Rgba8 expected;
    };
    // Without the Adobe marker 0 means no ink. {255, 0, 0, 127} is full cyan under half black: red
    // is 0, and green and blue are 255 * (255 - 127) / 255 = 128.
    JpegSpec plain_cmyk = solid(JpegColor::Cmyk, {255, 0, 0, 127});
    plain_cmyk.adobe_marker = false;
    JpegSpec white_plain_cmyk = solid(JpegColor::Cmyk, {0, 0, 0, 0});
    white_plain_cmyk.adobe_marker = false;
    // These samples use the inverted inks: 0 is full cyan and 200 leaves 200/255 of the light, so
    // the expected colour is {0, 200, 200}.
    JpegSpec ycck = solid(JpegColor::Cmyk, {0, 255, 255, 200});
    ycck.ycck = true;
    JpegSpec progressive = solid(JpegColor::Rgb, {30, 160, 220});
    progressive.progressive = true;
    const Case cases[] = {
        {"grey", solid(JpegColor::Grey, {77}), PixelLayout::grey, {77, 77, 77, 255}},
        {"rgb", solid(JpegColor::Rgb, {200, 30, 90}), PixelLayout::rgb, {200, 30, 90, 255}},
        {"progressive rgb", progressive, PixelLayout::rgb, {30, 160, 220, 255}},
        // Adobe's convention stores the inks inverted: 255 is no ink.
        {"adobe cmyk, no ink", solid(JpegColor::Cmyk, {255, 255, 255, 255}), PixelLayout::cmyk, {255, 255, 255, 255}},
        {"adobe cmyk, full cyan", solid(JpegColor::Cmyk, {0, 255, 255, 255}), PixelLayout::cmyk, {0, 255, 255, 255}},
        {"adobe cmyk, half black", solid(JpegColor::Cmyk, {255, 255, 255, 128}), PixelLayout::cmyk, {128, 128, 128, 255}},
        {"adobe ycck, full cyan under some black", ycck, PixelLayout::cmyk, {0, 200, 200, 255}},
        {"plain cmyk, no ink", white_plain_cmyk, PixelLayout::cmyk, {255, 255, 255, 255}},
        {"plain cmyk, cyan and half black", plain_cmyk, PixelLayout::cmyk, {0, 128, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedImage decoded = read_jpeg(as_bytes(testing::make_jpeg(c.recipe)));
        EXPECT_EQ(decoded.layout, c.layout);
        ASSERT_EQ(decoded.rgba.width(), 16u);
        ASSERT_EQ(decoded.rgba.height(), 16u);
        // Two opposite corners stand for the whole solid image.
        expect_near(testing::pixel_at(decoded.rgba, 0, 0), c.expected);
        expect_near(testing::pixel_at(decoded.rgba, 15, 15), c.expected);
    }
}

TEST(JpegReader, KeepsTheStoredOrientationWhateverTheExifTag) {
    // 16x8: left half red, right half blue.
    JpegSpec recipe{.width = 16, .height = 8, .color = JpegColor::Rgb};
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const std::vector<uint8_t> rgb = x < 8 ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 0, 255};
            recipe.samples.insert(recipe.samples.end(), rgb.begin(), rgb.end());
        }
    }
    // Orientations 6 and 8 are quarter turns and would make the image 8x16 if applied. Orientation
    // 3 is a half turn, which keeps the size but swaps red and blue, so the size checks alone
    // would miss it. The probes at x 1 and x 14 keep clear of the colour edge at x 8, where lossy
    // coding may blur.
    for (int orientation : {3, 6, 8}) {
        recipe.exif_orientation = orientation;
        const DecodedImage decoded = read_jpeg(as_bytes(testing::make_jpeg(recipe)));
        ASSERT_EQ(decoded.rgba.width(), 16u) << "orientation " << orientation;
        ASSERT_EQ(decoded.rgba.height(), 8u);
        expect_near(testing::pixel_at(decoded.rgba, 1, 1), {255, 0, 0, 255});
        expect_near(testing::pixel_at(decoded.rgba, 14, 6), {0, 0, 255, 255});
    }
}

TEST(JpegReader, TruncatedDataKeepsTheDecodedRowsAndTheCodecsFill) {
    const RgbaImage image = testing::pattern_rgba(64, 64);
    const std::string jpeg = testing::make_jpeg(image, 90);
    const DecodedImage whole = read_jpeg(as_bytes(jpeg));
    // Half of the bytes still hold every header and the first rows, so this has to decode without
    // throwing and at full size.
    const DecodedImage cut = read_jpeg(as_bytes(jpeg.substr(0, jpeg.size() / 2)));
    ASSERT_EQ(cut.rgba.width(), 64u);
    ASSERT_EQ(cut.rgba.height(), 64u);
    // Row 0 was decoded from the same bytes in both runs, so it has to match exactly, without a
    // tolerance.
    EXPECT_EQ(0, std::memcmp(cut.rgba.row(0), whole.rgba.row(0), whole.rgba.row_bytes()));
    // The codec fills what it never received with one flat colour; it stays opaque.
    const Rgba8 fill = testing::pixel_at(cut.rgba, 0, 63);
    EXPECT_EQ(fill.a, 255);
    for (uint32_t x = 0; x < 64; ++x) EXPECT_EQ(testing::pixel_at(cut.rgba, x, 63), fill);
    // Shows that the cut really cost the last row; otherwise the checks above would pass on a
    // complete image.
    EXPECT_NE(0, std::memcmp(cut.rgba.row(63), whole.rgba.row(63), whole.rgba.row_bytes()));
}

TEST(JpegReader, UnreadableHeaderFailsWithTheCodecsMessage) {
    const std::string jpeg = testing::make_jpeg(testing::pattern_rgba(16, 16));
    // FF DA is the start-of-scan marker; everything before it is headers.
    const size_t scan_start = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan_start, std::string::npos);
    const std::string cases[] = {
        jpeg.substr(0, 3),
        jpeg.substr(0, scan_start),  // every header but no scan
        std::string("\xFF\xD8\xFF\x00garbage garbage", 19),
    };
    for (const std::string& bytes : cases) {
        // The wording belongs to the codec, so the test asks for some text but not for a
        // particular one.
        EXPECT_THAT([&] { (void)read_jpeg(as_bytes(bytes)); },
                    ThrowsMessage<std::runtime_error>(Not(IsEmpty())))
            << bytes.size() << " bytes";
    }
}

TEST(JpegReader, HugeClaimedSizeIsRefusedBeforeDecoding) {
    // 65500 is the codec's own limit on each side.
    if (uint64_t{65500} * 65500 <= max_image_pixels()) GTEST_SKIP() << "this machine would accept 65500x65500";
    // The real image is 16x16 and only its header lies about the size. 65500 * 65500 is about 4.29
    // billion pixels, so the refusal has to come from the header, before memory for the pixels is
    // needed.
    std::string jpeg = testing::make_jpeg(testing::pattern_rgba(16, 16));
    // FF C0 starts the baseline frame header. After the marker (2 bytes) come the length (2) and
    // the precision (1), which puts the height at +5 and the width at +7. 0xFFDC is 255 * 256 +
    // 220 = 65500.
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    const char side[2] = {'\xFF', '\xDC'};  // 65500, big-endian
    jpeg.replace(frame + 5, 2, side, 2);    // height
    jpeg.replace(frame + 7, 2, side, 2);    // width
    EXPECT_THAT([&] { (void)read_jpeg(as_bytes(jpeg)); },
                ThrowsMessage<std::runtime_error>(HasSubstr("图像尺寸过大")))
        << "a 65500x65500 image";
}

}  // namespace
}  // namespace vitrell
