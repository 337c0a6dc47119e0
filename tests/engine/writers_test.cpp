#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "engine/codecs/image_writers.hpp"
#include "readback.hpp"
#include "support/pixel_comparison.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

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
        EXPECT_EQ(back.extra_samples, std::vector<uint16_t>{EXTRASAMPLE_UNASSALPHA});
        EXPECT_TRUE(same_pixels(back.rgba, image)) << "colour under alpha 0 or alpha itself changed";
    }
}

TEST(Writers, ReplaceAnExistingFileAndLeaveNothingElseInTheFolder) {
    using Writer = void (*)(const WriteRequest&);
    for (const Writer write : {Writer{write_png}, Writer{write_tiff}}) {
        TempDir dir;
        const fs::path file = dir / "out";
        write_file(file, "older content that must go");
        const RgbaImage image = pattern_rgba(9, 4, true);
        write({image, file});
        EXPECT_NE(read_file_bytes(file), "older content that must go");
        EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
    }
}

TEST(Writers, AFailedEncodingKeepsTheEarlierFile) {
    // libpng refuses a zero-sized image, so the encoder fails after the destination was chosen.
    TempDir dir;
    const fs::path file = dir / "out.png";
    write_file(file, "earlier result");
    const RgbaImage empty(0, 0);
    EXPECT_ANY_THROW(write_png({empty, file}));
    EXPECT_EQ(read_file_bytes(file), "earlier result");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

TEST(Writers, AMissingFolderFailsWithTheFileSystemMessage) {
    TempDir dir;
    const fs::path file = dir / "absent" / "out.tif";
    for (const auto& write : {write_png, write_tiff}) {
        EXPECT_THAT([&] { write({pattern_rgba(2, 2, true), file}); },
                    ThrowsMessage<std::runtime_error>(HasSubstr(testing::missing_folder_text())));
        EXPECT_FALSE(fs::exists(dir / "absent"));
    }
}

}  // namespace
}  // namespace vitrell::testing
