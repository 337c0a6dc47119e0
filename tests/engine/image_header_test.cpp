/*
 * Checks that read_image_size finds the width and height of PNG, JPEG, WebP, TIFF and BMP files,
 * and gives std::nullopt where there is no usable header. Both tests walk a table of labelled byte
 * strings, write each one to the same path in a temporary folder and read that path back. The path
 * has no extension, so the format has to come from the bytes, and the label tells which row
 * failed.
 */
#include "engine/codecs/image_header.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

// Sides unlike each other so that a swapped width and height shows.
constexpr uint32_t WIDTH = 37;
constexpr uint32_t HEIGHT = 21;

// The grey value is arbitrary, since the tests compare the size alone. size_t{width} widens the
// product before it is taken.
std::string pack_pixels(uint32_t width, uint32_t height) {
    return testing::pack_bmp_rows(width, 24, std::vector<uint32_t>(size_t{width} * height, 0x808080));
}

TEST(ReadImageSize, ReadsEveryFormatsHeader) {
    const RgbaImage image = testing::solid_rgba(WIDTH, HEIGHT, {10, 200, 30});
    std::vector<RgbaImage> frame_list;
    for (int i = 0; i < 2; ++i) frame_list.push_back(testing::solid_rgba(WIDTH, HEIGHT, {10, 200, 30}));
    // The progressive JPEG carries Exif orientation 6, a quarter turn, yet 37x21 is expected of it
    // too: the stored size counts, not the turned one. The top-down BMP stores its height as -21,
    // so the sign has to be dropped.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"png", testing::make_png(image)},
        {"jpeg", testing::make_jpeg(image)},
        {"progressive jpeg with Exif first",
         testing::make_jpeg({.width = WIDTH,
                             .height = HEIGHT,
                             .samples = std::vector<uint8_t>(size_t{WIDTH} * HEIGHT * 3, 90),
                             .progressive = true,
                             .exif_orientation = 6})},
        {"lossy webp", testing::make_webp(image, false)},
        {"lossless webp", testing::make_webp(image, true)},
        {"extended webp", testing::make_animated_webp(frame_list)},
        {"tiff, directory after the pixels", testing::make_tiff(image)},
        {"tiff, directory first",
         testing::make_tiff(testing::TiffPage{.width = WIDTH,
                                              .height = HEIGHT,
                                              .samples = std::vector<uint16_t>(size_t{WIDTH} * HEIGHT * 3, 5),
                                              .directory_first = true})},
        {"bmp", testing::make_bmp({.width = WIDTH, .height = HEIGHT, .pixels = pack_pixels(WIDTH, HEIGHT)})},
        {"top-down bmp", testing::make_bmp({.width = WIDTH, .height = -int32_t{HEIGHT}, .pixels = pack_pixels(WIDTH, HEIGHT)})},
        {"core bmp",
         testing::make_bmp({.header = testing::BmpHeader::Core, .width = WIDTH, .height = HEIGHT, .pixels = pack_pixels(WIDTH, HEIGHT)})},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        testing::write_file(dir / "image", c.bytes);
        EXPECT_EQ(read_image_size(dir / "image"), (ImageSize{WIDTH, HEIGHT})) << c.label;
    }
}

TEST(ReadImageSize, GivesNothingWithoutAHeaderToRead) {
    const std::string png = testing::make_png(testing::solid_rgba(WIDTH, HEIGHT, {0, 0, 0}));
    const std::string jpeg = testing::make_jpeg(testing::solid_rgba(WIDTH, HEIGHT, {0, 0, 0}));
    // The binary rows pass their length because a zero byte would otherwise end the string. 20
    // bytes of PNG are the signature (8), chunk length (4), chunk type (4) and width (4), so the
    // height is missing. The TIFF row points to a directory at offset 65535 in a file of 16 bytes.
    const struct {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not an image, though long enough"},
        {"png cut inside its header", png.substr(0, 20)},
        {"jpeg cut before its frame header", jpeg.substr(0, 4)},
        {"jpeg whose scan comes before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16)},
        {"webp with an unknown first chunk", std::string("RIFF\x20\0\0\0WEBPABCD\x0A\0\0\0\0\0\0\0\0\0\0\0\0\0", 30)},
        {"tiff whose directory lies beyond the end", std::string("II*\0\xFF\xFF\0\0\0\0\0\0\0\0\0\0", 16)},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        testing::write_file(dir / "image", c.bytes);
        EXPECT_EQ(read_image_size(dir / "image"), std::nullopt) << c.label;
    }
    // A path that can't be read as a file gives the same empty result as bad bytes, not an
    // exception.
    EXPECT_EQ(read_image_size(dir / "missing.png"), std::nullopt);
    EXPECT_EQ(read_image_size(dir.path()), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace vitrell
