// Every reader says how much of an image a file cut short left out: the rows the data never
// reached, or, for an interlaced or progressive file, the detail of its later passes.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/processor.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

constexpr uint32_t SIDE = 64;

struct Sample {
    const char* name;
    std::string bytes;
    std::function<DecodedImage(std::span<const uint8_t>)> read;
    bool bottom_up = false;    // rows stored from the bottom: the missing ones are at the top
    bool codec_fills = false;  // the codec paints the missing rows itself (JPEG's grey)
    bool detail_only = false;  // a cut leaves later passes out, not rows
};

// Noise compresses badly, so the pixel data fills most of each file and a cut at two thirds
// lands inside it.
RgbaImage noise(bool with_alpha) {
    RgbaImage image(SIDE, SIDE);
    uint32_t state = 12345;
    for (size_t i = 0; i < image.byte_size(); ++i) {
        state = state * 1664525 + 1013904223;
        image.data()[i] = static_cast<uint8_t>(state >> 24 | 1);  // never a zero byte
        if (!with_alpha && i % 4 == 3) image.data()[i] = 255;
    }
    return image;
}

std::vector<Sample> samples() {
    const RgbaImage image = noise(true);
    const RgbaImage opaque = noise(false);
    std::vector<uint8_t> grey(size_t{SIDE} * SIDE);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 37 % 251 + 1);
    return {
        {"png", make_png(image), read_png},
        {"interlaced png",
         make_png({.width = SIDE, .height = SIDE, .color = PngColor::Rgba, .interlaced = true,
                   .samples = rgba_samples(image)}),
         read_png, false, false, true},
        {"jpeg", make_jpeg(opaque, 95), read_jpeg, false, true},
        {"progressive jpeg",
         make_jpeg({.width = SIDE, .height = SIDE, .color = JpegColor::Grey, .samples = grey, .progressive = true}),
         read_jpeg, false, true, true},
        {"lossless webp", make_webp(image, true), read_webp},
        {"tiff", make_tiff(TiffPage{.width = SIDE, .height = SIDE, .color = TiffColor::RgbaUnassociated,
                                    .compression = 1, .samples = rgba_samples(image), .rows_per_strip = 4,
                                    .directory_first = true}),
         read_tiff},
        {"bmp", make_bmp({.width = SIDE, .height = SIDE, .bits = 32, .compression = BMP_ALPHABITFIELDS,
                          .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                          .pixels = std::string(reinterpret_cast<const char*>(image.data()), image.byte_size())}),
         read_bmp, true},
    };
}

// A row the data did not fill to its end: its last pixel is clear, which no pixel of the noise is.
bool row_unfinished(const RgbaImage& image, uint32_t y) {
    const uint8_t* last = image.pixel(image.width() - 1, y);
    return last[0] == 0 && last[1] == 0 && last[2] == 0 && last[3] == 0;
}

// Unfinished rows at the end where the data ran out (the top for bottom-up files).
uint32_t unfinished_rows(const RgbaImage& image, bool bottom_up) {
    uint32_t count = 0;
    while (count < image.height() && row_unfinished(image, bottom_up ? count : image.height() - 1 - count)) ++count;
    return count;
}

TEST(TruncationReport, AWholeFileReportsNothing) {
    for (const Sample& sample : samples()) {
        EXPECT_EQ(sample.read(as_bytes(sample.bytes)).truncation, std::nullopt) << sample.name;
    }
}

TEST(TruncationReport, AFileCutInItsPixelDataReportsWhatItLeftOut) {
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.name);
        const DecodedImage cut = sample.read(as_bytes(sample.bytes.substr(0, sample.bytes.size() * 2 / 3)));
        ASSERT_TRUE(cut.truncation.has_value());
        if (sample.detail_only) {
            EXPECT_EQ(*cut.truncation, (Truncation{0, true}));
            continue;
        }
        const uint32_t missing = cut.truncation->missing_rows;
        EXPECT_FALSE(cut.truncation->missing_detail);
        EXPECT_GT(missing, 0u);
        EXPECT_LT(missing, SIDE);
        // The rows reported missing are exactly those the data did not fill.
        if (!sample.codec_fills) {
            EXPECT_EQ(missing, unfinished_rows(cut.rgba, sample.bottom_up));
        }
    }
}

TEST(TruncationReport, ABmpRunLengthStreamCutBeforeItsEndReportsTheRowsItNeverReached) {
    // 4 rows of 4 pixels, bottom-up: each stored row is one run of 4 and an end of line.
    const std::string row("\x04\x01\x00\x00", 4);
    const std::string end_of_bitmap("\x00\x01", 2);
    const struct {
        const char* label;
        std::string stream;
        std::optional<Truncation> expected;
    } cases[] = {
        {"whole, with its end mark", row + row + row + row + end_of_bitmap, std::nullopt},
        {"whole, no end mark", row + row + row + row, std::nullopt},
        {"last row full, no end of line", row + row + row + std::string("\x04\x01", 2), std::nullopt},
        {"two rows", row + row, Truncation{2, false}},
        {"half a row", row + std::string("\x02\x01", 2), Truncation{3, false}},
        {"ended early on purpose", row + end_of_bitmap, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string bmp = make_bmp({.width = 4, .height = 4, .bits = 8, .compression = BMP_RLE8,
                                          .palette = {{0, 0, 0}, {9, 9, 9}}, .pixels = c.stream});
        EXPECT_EQ(read_bmp(as_bytes(bmp)).truncation, c.expected) << c.label;
    }
}

TEST(TruncationReport, ProcessingCarriesTheSourcesTruncationToTheResult) {
    TempDir dir;
    const std::string png = make_png(noise(true));
    write_file(dir / "cut.png", png.substr(0, png.size() / 2));
    write_file(dir / "whole.png", png);
    const Processor processor(std::nullopt);
    const ProcessedImage cut = processor.apply_mode(dir / "cut.png", {.mode = Mode::remove_white});
    ASSERT_TRUE(cut.truncation.has_value());
    EXPECT_EQ(cut.truncation->missing_rows, unfinished_rows(read_image_file(dir / "cut.png").rgba, false));
    EXPECT_EQ(processor.apply_mode(dir / "whole.png", {}).truncation, std::nullopt);
}

}  // namespace
}  // namespace vitrell::testing
