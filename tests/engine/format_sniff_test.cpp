/*
 * Checks that an image's format is taken from its first bytes and never from its file name.
 * sniff_format and format_name are tested on their own; read_image_file is then given real files
 * with misleading names and must decode them by content. Content it does not know, or none, is
 * reported by file name, while a path that cannot be read raises std::system_error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "engine/codecs/image_format.hpp"
#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

using ::testing::ThrowsMessage;

using testing::as_bytes;

TEST(SniffFormat, RecognisesEachSignatureAndNothingElse) {
    struct Case {
        std::string head;
        ImageFormat expected;
    };
    // Lengths are given where a signature holds zero bytes, which would otherwise end the string.
    // RIFF alone is not enough: WAVE files start the same way, so the tag at offset 8 decides. In
    // TIFF the two-byte magic must follow the byte order, so II goes with 2A 00 and MM with 00 2A;
    // 2B marks the variant with 64-bit offsets.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1A\n", 8) + "rest", ImageFormat::Png},
        {std::string("\x89PNG\r\n\x1A", 7), ImageFormat::Unknown},  // signature cut short
        {"\xFF\xD8\xFF\xE0", ImageFormat::Jpeg},
        {"\xFF\xD8", ImageFormat::Unknown},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ImageFormat::Webp},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), ImageFormat::Unknown},
        {std::string("II*\0", 4), ImageFormat::Tiff},
        {std::string("MM\0*", 4), ImageFormat::Tiff},
        {std::string("II+\0", 4), ImageFormat::Tiff},
        {std::string("MM\0+", 4), ImageFormat::Tiff},
        {std::string("II\0*", 4), ImageFormat::Unknown},  // byte order and magic disagree
        {"BM", ImageFormat::Bmp},
        {"GIF89a", ImageFormat::Unknown},
        {"", ImageFormat::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sniff_format(as_bytes(c.head)), c.expected) << "head: " << c.head;
    }
}

TEST(SniffFormat, NamesEveryFormat) {
    EXPECT_EQ(format_name(ImageFormat::Png), "PNG");
    EXPECT_EQ(format_name(ImageFormat::Jpeg), "JPEG");
    EXPECT_EQ(format_name(ImageFormat::Webp), "WebP");
    EXPECT_EQ(format_name(ImageFormat::Tiff), "TIFF");
    EXPECT_EQ(format_name(ImageFormat::Bmp), "BMP");
}

// Every format written under another format's name still loads by its content.
TEST(ReadImageFile, RecognisesContentRegardlessOfName) {
    const RgbaImage image = testing::solid_rgba(6, 5, {200, 40, 10, 255});
    struct Case {
        const char* name;
        std::string bytes;
        PixelLayout layout;
    };
    // The layout follows the channels the file stores, not their values: the opaque PNG in the
    // last case is still rgba. 0xC8280A is 200, 40, 10, the same colour as in the other images.
    const Case cases[] = {
        {"photo.png", testing::make_jpeg(image), PixelLayout::rgb},
        {"picture.jpg", testing::make_png(testing::solid_rgba(6, 5, {200, 40, 10, 128})), PixelLayout::rgba},
        {"scan.bmp", testing::make_tiff(image), PixelLayout::rgba},
        {"web.tif", testing::make_webp(image, true), PixelLayout::rgb},
        {"old.webp",
         testing::make_bmp({.width = 6, .height = 5, .bits = 24,
                            .pixels = testing::pack_bmp_rows(6, 24, std::vector<uint32_t>(30, 0xC8280A))}),
         PixelLayout::rgb},
        {"没有扩展名", testing::make_png(image), PixelLayout::rgba},
    };
    testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(dir / c.name, c.bytes);
        const DecodedImage decoded = read_image_file(dir / c.name);
        EXPECT_EQ(decoded.layout, c.layout);
        // The size is asserted before a pixel is fetched, because (3, 2) must lie inside the
        // image.
        ASSERT_EQ(decoded.rgba.width(), 6u);
        ASSERT_EQ(decoded.rgba.height(), 5u);
        const testing::Rgba8 centre = testing::pixel_at(decoded.rgba, 3, 2);
        // JPEG is lossy, so a small drift is allowed. The PNG with alpha 128 must also give 200,
        // which shows that colour is not multiplied by alpha.
        EXPECT_NEAR(centre.r, 200, 3);
        EXPECT_NEAR(centre.g, 40, 3);
        EXPECT_NEAR(centre.b, 10, 3);
    }
}

TEST(ReadImageFile, UnrecognisedOrEmptyContentNamesTheFile) {
    testing::TempDir dir;
    const std::pair<const char*, std::string> files[] = {
        {"notes.png", "just some text, not an image"},
        {"空文件.jpg", ""},
        {"gif.tif", "GIF89a\x01\0\x01\0"},
    };
    for (const auto& [name, bytes] : files) {
        testing::write_file(dir / name, bytes);
        // Given a plain string, the matcher wants the whole message to be equal, so it must end in
        // the bare file name without the folder. The empty file gets the same message as unknown
        // content.
        EXPECT_THAT([&] { (void)read_image_file(dir / name); },
                    ThrowsMessage<std::runtime_error>(std::string("无法识别的图像格式：") + name))
            << name;
    }
}

TEST(ReadImageFile, MissingFileOrFolderFailsWithTheFileSystemsMessage) {
    testing::TempDir dir;
    try {
        (void)read_image_file(dir / "gone.png");
        // Without this the test would pass silently if nothing were thrown.
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::system_error& error) {
        // std::errc compares as a portable condition, so the system's own error number may differ
        // between platforms.
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find("gone.png"), std::string::npos);
    }
    // For a folder just the exception type is fixed, not its code or text.
    EXPECT_THROW((void)read_image_file(dir.path()), std::system_error);
}

}  // namespace
}  // namespace vitrell
