/*
 * Checks that an image's format can be told from its leading bytes, its name's extension and the
 * table row that describes it, and that the three agree. Small tables of inputs and expected
 * answers drive the lookups. One test then closes the loop by writing a file for each output
 * format and feeding it back through the extension lookup, the signature check, the size reader
 * and the full decoder. The reading tests put content under misleading names, since content
 * decides the format, and fix the messages for unusable files. Each test that touches the disk
 * makes its own temporary folder, so no order between tests matters.
 */
#include "engine/codecs/format_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "engine/codecs/image_header.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/image_writers.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;

using ::testing::ThrowsMessage;

using testing::as_bytes;

TEST(SniffFormat, RecognisesEachSignatureAndNothingElse) {
    struct Case {
        std::string head;
        std::optional<ImageFormat> expected;
    };
    // Signatures that contain zero bytes are built with an explicit length, because a plain
    // literal would end at the first zero. "RIFF" alone proves nothing: the WEBP and WAVE heads
    // share their first eight bytes and differ only from the ninth.
    const Case cases[] = {
        {std::string("\x89PNG\r\n\x1A\n", 8) + "rest", ImageFormat::png},
        {std::string("\x89PNG\r\n\x1A", 7), std::nullopt},  // signature cut short
        {"\xFF\xD8\xFF\xE0", ImageFormat::jpeg},
        {"\xFF\xD8", std::nullopt},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), ImageFormat::webp},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {std::string("II*\0", 4), ImageFormat::tiff},
        {std::string("MM\0*", 4), ImageFormat::tiff},
        {std::string("II+\0", 4), ImageFormat::tiff},
        {std::string("MM\0+", 4), ImageFormat::tiff},
        {std::string("II\0*", 4), std::nullopt},  // byte order and magic disagree
        {"BM", ImageFormat::bmp},
        {"GIF89a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The empty head is a case too, so sniff_format has to accept zero bytes and answer
        // nullopt.
        EXPECT_EQ(sniff_format(as_bytes(c.head)), c.expected) << "head: " << c.head;
    }
}

TEST(FormatTable, NamesEveryFormat) {
    const std::pair<ImageFormat, std::string_view> names[] = {{ImageFormat::png, "PNG"},
                                                              {ImageFormat::jpeg, "JPEG"},
                                                              {ImageFormat::webp, "WebP"},
                                                              {ImageFormat::tiff, "TIFF"},
                                                              {ImageFormat::bmp, "BMP"}};
    for (const auto& [format, name] : names) EXPECT_EQ(format_row(format).name, name);
    // The loop alone would miss a row added to the table but not listed here; the matching count
    // makes such an addition fail until its name is given above.
    EXPECT_EQ(image_format_rows().size(), std::size(names));
}

TEST(FormatOfExtension, KnowsTheSevenSuffixesInAnyCaseAndNothingElse) {
    const struct {
        // The leading dot belongs to the extension: ".png" is known while "png" is not. Matching
        // is on the whole text, so a trailing space or a shortened ".jpe" is refused.
        const char* extension;
        std::optional<ImageFormat> format;
    } cases[] = {
        {".bmp", ImageFormat::bmp},   {".JPG", ImageFormat::jpeg}, {".jpeg", ImageFormat::jpeg},
        {".WebP", ImageFormat::webp}, {".png", ImageFormat::png},  {".tif", ImageFormat::tiff},
        {".TIFF", ImageFormat::tiff}, {".gif", std::nullopt},      {"png", std::nullopt},
        {".png ", std::nullopt},      {".jpe", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(format_of_extension(c.extension), c.format) << c.extension;
}

// PNG, the default, stays first and TIFF second, whatever order the table's rows have.
TEST(OutputFormats, AreInTheWindowsOrderEachWithItsExtensionAndWhetherItKeepsAlpha) {
    const struct {
        OutputFormat format;
        const char* extension;
        bool keeps_alpha;
        bool takes_quality;
    } expected[] = {
        {OutputFormat::png, ".png", true, false},
        {OutputFormat::tiff, ".tif", true, false},
        {OutputFormat::webp, ".webp", true, true},
        {OutputFormat::jpeg, ".jpg", false, true},
    };
    const std::vector<OutputFormat> formats = output_formats();
    // Fatal on a mismatch, because the loop below uses the same index for both lists and would run
    // past the end of the expected ones.
    ASSERT_EQ(formats.size(), std::size(expected));
    for (size_t i = 0; i < formats.size(); ++i) {
        EXPECT_EQ(formats[i], expected[i].format) << i;
        EXPECT_EQ(output_extension(formats[i]), expected[i].extension);
        EXPECT_EQ(keeps_alpha(formats[i]), expected[i].keeps_alpha) << expected[i].extension;
        EXPECT_EQ(takes_quality(formats[i]), expected[i].takes_quality) << expected[i].extension;
    }
    // The list names every format with a writer, and no other.
    for (const ImageFormatRow& row : image_format_rows()) {
        // BMP has a row but is not among the expected outputs, so its write pointer has to be
        // null. A format with a writer must appear exactly once.
        EXPECT_EQ(row.write != nullptr, std::ranges::count(formats, row.format) == 1) << row.name;
    }
}

// A written file is recognised as its format by its content, by its header and by the extension
// an output file of the format gets.
TEST(FormatTable, EveryWrittenFileIsKnownAgainAsItsFormat) {
    testing::TempDir dir;
    // Width and height differ, so a reader that swapped them would be caught.
    const RgbaImage image = testing::pattern_rgba(13, 7, true);
    for (const OutputFormat format : output_formats()) {
        const ImageFormatRow& row = format_row(format);
        SCOPED_TRACE(row.name);
        const fs::path file = dir / ("out" + std::string(output_extension(format)));
        row.write({image, file});
        EXPECT_EQ(format_of_extension(file.extension().string()), format);
        EXPECT_EQ(sniff_format(as_bytes(testing::read_file_bytes(file))), format);
        // The parentheses round ImageSize{13, 7} keep the macro from taking the comma inside the
        // braces as an argument separator.
        EXPECT_EQ(read_image_size(file), (ImageSize{13, 7}));
        // Only the size is compared after decoding, since the loop includes JPEG, whose pixels do
        // not come back exactly.
        const DecodedImage decoded = read_image_file(file);
        EXPECT_EQ(decoded.rgba.width(), 13u);
        EXPECT_EQ(decoded.rgba.height(), 7u);
    }
}

// Every format written under another format's name still loads by its content.
TEST(ReadImageFile, RecognisesContentRegardlessOfName) {
    const RgbaImage image = testing::solid_rgba(6, 5, {200, 40, 10, 255});
    struct Case {
        const char* name;
        std::string bytes;
        // The expected layout follows how the file stores its pixels, not whether any are
        // transparent: the TIFF and the last PNG are made from an opaque image and still report
        // rgba.
        PixelLayout layout;
    };
    // All files show the same colour, so one check serves for all. The BMP states it as 0xC8280A,
    // which is 200, 40, 10, repeated for the 6 x 5 = 30 pixels.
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
        // Fatal, so that the pixel at (3, 2) is looked up only in an image known to contain it.
        ASSERT_EQ(decoded.rgba.width(), 6u);
        ASSERT_EQ(decoded.rgba.height(), 5u);
        const testing::Rgba8 centre = testing::pixel_at(decoded.rgba, 3, 2);
        // The tolerance of 3 leaves room for the JPEG case, whose colours may shift slightly.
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
        // The whole message is compared, not a part of it, so it must end with the bare file name
        // and leave out the folder.
        EXPECT_THAT([&] { (void)read_image_file(dir / name); },
                    ThrowsMessage<std::runtime_error>(std::string("无法识别的图像格式：") + name))
            << name;
    }
}

// In Chinese, with the system's own words in brackets (system_reason).
TEST(ReadImageFile, MissingFileOrFolderFailsWithTheFileSystemsMessage) {
    testing::TempDir dir;
    try {
        (void)read_image_file(dir / "gone.png");
        // Without this line a read that threw nothing would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  path_to_utf8(dir / "gone.png") + ": " +
                      system_reason(std::make_error_code(std::errc::no_such_file_or_directory)));
    }
    // For a folder only the exception's type is fixed, not its wording.
    EXPECT_THROW((void)read_image_file(dir.path()), std::runtime_error);
}

}  // namespace
}  // namespace vitrell
