// Hostile files through the whole engine: every one either fails with a message that says what is
// wrong or decodes at the size it claims, and writing never leaves a damaged file under a final name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include <string>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/image/image_limits.hpp"
#include "engine/processor.hpp"
#include "platform/utf8_path.hpp"
#include "readback.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/scoped_environment.hpp"
#include "support/small_file_system.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

// These are pieces of messages: expect_outcome searches for them inside the outcome, so text
// before or after them is allowed.
const std::string UNRECOGNISED = "无法识别的图像格式";
const std::string TOO_LARGE = "图像尺寸过大";
const std::string NO_MAGICK = "该 TIFF 无法直接读取，且未找到 ImageMagick。";

// Keeps claimed sizes cheap and the refusals the same on every machine.
class ScopedPixelLimit {
public:
    explicit ScopedPixelLimit(uint64_t pixels) { set_max_image_pixels(pixels); }
    // Sets the limit to 0 rather than to the value in force before, so two of these objects must
    // not overlap: the first to end would drop the other's limit.
    ~ScopedPixelLimit() { set_max_image_pixels(0); }
    // A copy's destructor would reset the limit while the original still relied on it.
    ScopedPixelLimit(const ScopedPixelLimit&) = delete;
    ScopedPixelLimit& operator=(const ScopedPixelLimit&) = delete;
};

// "decoded WxH", or the failure's message.
std::string outcome_of(const Processor& processor, const fs::path& source) {
    // Success and failure both become one string, so a test table can state either kind of result
    // in a single column. An exception not derived from std::exception would escape and fail the
    // test.
    try {
        const RgbaImage image = processor.apply_mode(source, ProcessOptions{}).rgba;
        return "decoded " + std::to_string(image.width()) + "x" + std::to_string(image.height());
    } catch (const std::exception& error) {
        return error.what();
    }
}

std::string decoded(uint32_t width, uint32_t height) {
    // Must stay word for word the same as the success text in outcome_of, since the two are
    // compared as strings.
    return "decoded " + std::to_string(width) + "x" + std::to_string(height);
}

// Fixture for the tests below. GoogleTest builds a new one for each test, so every test starts
// with its own empty folder and the same pixel limit. Its helper writes the bytes under a given
// name, runs them through the processor and looks for the expected text in the outcome. Unless a
// test passes a processor of its own, the helper's has no ImageMagick.
class HostileInput : public ::testing::Test {
protected:
    void expect_outcome(const std::string& name, const std::string& bytes, const std::string& expected,
                        const Processor& processor = Processor(std::nullopt)) {
        const fs::path file = dir / name;
        write_file(file, bytes);
        const std::string outcome = outcome_of(processor, file);
        EXPECT_NE(outcome.find(expected), std::string::npos) << name << " (" << bytes.size() << " bytes): " << outcome;
        // Clears the name for the next call: the truncation test writes the same name six times
        // per sample.
        fs::remove(file);
    }

    // 2^24 is 16,777,216 pixels. A claim of 4000 x 4000 (16,000,000) passes this limit and must be
    // refused for its missing data, while 100000 x 100000 is refused for its size.
    ScopedPixelLimit limit{uint64_t{1} << 24};
    TempDir dir;
};

struct TruncationSample {
    const char* name;  // file name; the suffix decides whether a refusal goes to ImageMagick
    std::string bytes;
    // The shortest length at which the format is recognised; one byte less must count as
    // unrecognised.
    size_t signature_length;
    size_t header_cut;               // a length that ends inside the header
    std::string header_cut_message;  // what that cut fails with
    uint32_t width;
    uint32_t height;
};

std::vector<TruncationSample> truncation_samples() {
    const RgbaImage image = pattern_rgba(40, 30, true);
    std::vector<uint16_t> grey16(40 * 30);
    // Values wrap past 16 bits: i = 65 gives 64805 and i = 66 gives 65802 - 65536 = 266, so both
    // bytes of the samples vary.
    for (size_t i = 0; i < grey16.size(); ++i) grey16[i] = static_cast<uint16_t>(i * 997);
    // Indices that compress little, so that a cut in the data keeps a share of the rows like it.
    std::vector<uint16_t> indices(40 * 30);
    // A fixed seed and wrapping 32-bit arithmetic give the same indices on every run. The
    // remainder by 3 keeps them at 0 to 2, the three entries of the palette used below.
    uint32_t state = 5;
    for (uint16_t& index : indices) {
        state = state * 1103515245 + 12345;
        index = static_cast<uint16_t>((state >> 16) % 3);
    }
    // One byte for each of the four inks of each pixel, 4800 in all.
    std::vector<uint8_t> inks(40 * 30 * 4);
    for (size_t i = 0; i < inks.size(); ++i) inks[i] = static_cast<uint8_t>(i * 7);
    // Several strips, so that a cut keeps the strips before it.
    const TiffPage cmyk_page{.width = 40, .height = 30, .color = TiffColor::Cmyk, .samples = rgba_samples(image),
                             .rows_per_strip = 4, .directory_first = true};
    // The expected 40x30 is the size of the first page; the 3x3 page behind it must not change the
    // result. At four rows to a strip the first page has eight strips, the last with two rows, and
    // its directory comes before the pixel data, so a cut at the end leaves the directory whole.
    const TiffPage pages[] = {cmyk_page, {.width = 3, .height = 3, .color = TiffColor::Rgb,
                                          .samples = std::vector<uint16_t>(27, 9)}};
    std::string bmp_pixels;
    // A row is 40 * 3 = 120 bytes, already a multiple of four, so it needs none of the padding BMP
    // asks for. Each row has its own value, up to 29 * 8 = 232, which still fits a byte.
    for (uint32_t y = 0; y < 30; ++y) bmp_pixels += std::string(40 * 3, static_cast<char>(y * 8));
    return {
        {"rgba.png", make_png(image), 8, 20, "PNG", 40, 30},
        {"grey16.png",
         make_png({.width = 40, .height = 30, .color = PngColor::Grey, .bit_depth = 16, .samples = grey16}),
         8, 20, "PNG", 40, 30},
        {"palette.png",
         make_png({.width = 40, .height = 30, .color = PngColor::Palette, .bit_depth = 2, .samples = indices,
                   .palette = {{255, 255, 255, 255}, {0, 0, 0, 0}, {9, 99, 199, 128}}}),
         8, 20, "PNG", 40, 30},
        {"photo.jpg", make_jpeg(image, 90), 3, 10, "JPEG datastream contains no image", 40, 30},
        {"cmyk.jpg", make_jpeg({.width = 40, .height = 30, .color = JpegColor::Cmyk, .samples = inks}), 3, 10,
         "JPEG datastream contains no image", 40, 30},
        {"lossy.webp", make_webp(image, false), 12, 20, "WebP", 40, 30},
        {"lossless.webp", make_webp(image, true), 12, 20, "WebP", 40, 30},
        {"cmyk pages.tif", make_tiff(pages), 4, 20, NO_MAGICK, 40, 30},
        {"bottom-up.bmp", make_bmp({.width = 40, .height = 30, .bits = 24, .pixels = bmp_pixels}), 2, 20, "BMP", 40,
         30},
    };
}

TEST_F(HostileInput, EveryFormatCutShortFailsWithItsMessageOrKeepsItsSize) {
    for (const TruncationSample& sample : truncation_samples()) {
        const std::string suffix = fs::path(sample.name).extension().string();
        // A refused .tif is offered to ImageMagick, and with none configured the message says so.
        // The other suffixes get the plain refusal.
        const std::string unrecognised = suffix == ".tif" ? NO_MAGICK : UNRECOGNISED;
        // Lengths go from nothing to one byte short of the whole. For a PNG with an 8-byte
        // signature, 7 bytes are unrecognised, while 8 and 20 bytes are recognised as PNG but fail
        // in the header. The last two cuts keep enough data for the decoder to return the full
        // claimed size.
        const struct {
            size_t length;
            std::string expected;
        } cuts[] = {
            {0, unrecognised},
            {sample.signature_length - 1, unrecognised},
            {sample.signature_length, sample.header_cut_message},
            {sample.header_cut, sample.header_cut_message},
            // Pixel data that ends early is decoded as far as it goes.
            {sample.bytes.size() * 3 / 4, decoded(sample.width, sample.height)},
            {sample.bytes.size() - 1, decoded(sample.width, sample.height)},
        };
        for (const auto& cut : cuts) {
            expect_outcome(sample.name, sample.bytes.substr(0, cut.length), cut.expected);
        }
    }
}

TEST_F(HostileInput, RandomBytesBehindEverySignatureFailWithTheFormatsMessage) {
    std::string noise(4096, '\0');
    // The fixed seed matters for the expected texts. In the JPEG case the first noise byte
    // completes the marker begun by the last FF, so other noise could bring another libjpeg
    // message.
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245 + 12345;
        c = static_cast<char>(state >> 16);
    }
    // The four bytes after RIFF are its little-endian length field, here 4096, the same as the
    // length of the noise.
    const struct {
        const char* name;
        std::string signature;
        std::string message;
    } cases[] = {
        {"noise.png", "\x89PNG\r\n\x1A\n", "PNG"},
        {"noise.jpg", "\xFF\xD8\xFF", "Unsupported marker type"},
        {"noise.webp", std::string("RIFF\x00\x10\x00\x00WEBP", 12), "WebP"},
        {"noise.tif", std::string("II*\x00", 4), NO_MAGICK},
        {"noise.tiff", "MM\x00*", NO_MAGICK},
        {"noise.bmp", "BM", "BMP"},
    };
    for (const auto& c : cases) expect_outcome(c.name, c.signature + noise, c.message);
}

TEST_F(HostileInput, DamagedDetailsOfPaletteAndMultiPageFilesAreSurvived) {
    // Indices past the end of the palette, and a first directory whose "next" link points at itself.
    const std::string short_palette =
        make_png({.width = 4, .height = 2, .color = PngColor::Palette, .bit_depth = 2,
                  .samples = {0, 1, 2, 3, 3, 2, 1, 0}, .palette = {{1, 2, 3, 255}, {4, 5, 6, 255}}});
    const std::string bmp_past_palette =
        make_bmp({.width = 4, .height = 2, .bits = 8, .palette = {{1, 2, 3, 255}}, .colors_used = 1,
                  .pixels = pack_bmp_rows(4, 8, {0, 200, 255, 0, 1, 2, 3, 4})});
    std::string looped_tiff = make_tiff(
        TiffPage{.width = 5, .height = 4, .color = TiffColor::Rgb, .samples = std::vector<uint16_t>(60, 77),
                 .directory_first = true});
    // The offsets below are put together lowest byte first, which is right only for a
    // little-endian file.
    ASSERT_EQ(looped_tiff.substr(0, 2), "II");
    // The header holds the first directory's offset in bytes 4 to 7. Only the lower two are read,
    // which is enough while the directory starts below 65536, as in this tiny file.
    const size_t directory = uint8_t(looped_tiff[4]) | size_t{uint8_t(looped_tiff[5])} << 8;
    const size_t entries = uint8_t(looped_tiff[directory]) | size_t{uint8_t(looped_tiff[directory + 1])} << 8;
    // A directory is a two-byte count, 12 bytes per entry and then the four-byte link to the next
    // one. With a directory at 8 and 10 entries the link would be at 8 + 2 + 120 = 130. Copying
    // the header's own offset there makes the chain endless for a reader that follows it blindly.
    looped_tiff.replace(directory + 2 + 12 * entries, 4, looped_tiff.substr(4, 4));
    const TiffPage two_pages[] = {{.width = 6, .height = 2, .color = TiffColor::Grey, .samples = std::vector<uint16_t>(12, 5)},
                                  {.width = 2, .height = 2, .color = TiffColor::Rgb, .samples = std::vector<uint16_t>(12, 5)}};
    std::string second_page_cut = make_tiff(two_pages);
    // Takes 30 bytes off the end of the two-page file; the first page must still decode at 6x2.
    second_page_cut.resize(second_page_cut.size() - 30);

    expect_outcome("short palette.png", short_palette, decoded(4, 2));
    expect_outcome("past palette.bmp", bmp_past_palette, decoded(4, 2));
    expect_outcome("looped.tif", looped_tiff, decoded(5, 4));
    expect_outcome("second page cut.tif", second_page_cut, decoded(6, 2));
}

TEST_F(HostileInput, ClaimedSizesBeyondTheLimitAreRefusedWithTheSizeMessage) {
    const std::string png = make_png(pattern_rgba(2, 2));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"huge.png", with_png_size(png, 100000, 100000)},
        {"wide.png", with_png_size(png, 0x7FFFFFFF, 1)},
        {"huge.bmp", make_bmp({.width = 100000, .height = -100000, .bits = 32})},
        {"huge rle.bmp", make_bmp({.width = 200000, .height = 100000, .bits = 8, .compression = BMP_RLE8,
                                   .palette = {{1, 2, 3, 255}}})},
        // Within the format's own limits, beyond the one set for this test.
        {"huge.jpg", [] {
             std::string jpeg = make_jpeg(pattern_rgba(8, 8));
             // FF C0 starts a baseline frame header: two bytes of marker, two of length, one of
             // precision, then height and width at two bytes each. Writing four bytes at offset 5
             // therefore replaces both.
             const size_t frame = jpeg.find("\xFF\xC0");
             jpeg.replace(frame + 5, 4, "\xFF\xDC\xFF\xDC");  // 65500, libjpeg's own maximum
             return jpeg;
         }()},
    };
    for (const auto& c : cases) expect_outcome(c.name, c.bytes, TOO_LARGE);
}

// The file with its first `count` bytes after the first `marker` (and the marker) kept.
std::string cut_after(const std::string& file, const std::string& marker, size_t count) {
    // The marker must occur in the file, as a failed find is not handled. With "IDAT" and 2, the
    // result ends two bytes into the first PNG data chunk, with the chunk's type and stated length
    // intact.
    return file.substr(0, file.find(marker) + marker.size() + count);
}

std::string with_be16(std::string file, size_t at, uint16_t value) {
    // High byte first, as JPEG stores its sizes: 4000 is 0x0FA0 and becomes 0F A0. Both positions
    // must already exist in the string, which is a copy, so calls can be nested.
    file[at] = static_cast<char>(value >> 8);
    file[at + 1] = static_cast<char>(value);
    return file;
}

TEST_F(HostileInput, FilesWhoseDataEndsBeforeTheirFirstRowAreRefusedAsIncomplete) {
    const RgbaImage image = pattern_rgba(40, 30, true);
    const std::string png = make_png(image);
    const std::string jpeg = make_jpeg(image, 90);
    const std::string small_jpeg = make_jpeg(pattern_rgba(8, 8));
    const size_t small_frame = small_jpeg.find("\xFF\xC0");
    const size_t jpeg_scan = jpeg.find("\xFF\xDA");
    // The scan header's length is big-endian and counts its own two bytes but not the marker.
    // Adding it to jpeg_scan + 2 therefore gives the first byte of compressed data: a length of 12
    // would put that at jpeg_scan + 14.
    const uint16_t scan_header = static_cast<uint16_t>(uint8_t(jpeg[jpeg_scan + 2]) << 8 | uint8_t(jpeg[jpeg_scan + 3]));
    const std::string lossy = make_webp(image, false);
    std::string bmp_pixels;
    // 30 rows of 120 bytes make 3600 bytes. Under the claim of 4000 pixels a row needs 12000, so
    // even the first is incomplete; the first 100 bytes alone do not fill a row of the true width
    // either.
    for (uint32_t y = 0; y < 30; ++y) bmp_pixels += std::string(40 * 3, static_cast<char>(y * 8));
    // Compression 1 is TIFF's value for none, so the pixels take exactly 40 * 30 * 3 = 3600 bytes,
    // and with the directory first they stand at the end. Cutting all but 50 of them leaves less
    // than half of the first 120-byte row.
    const std::string tiff = make_tiff(TiffPage{.width = 40, .height = 30, .color = TiffColor::Rgb, .compression = 1,
                                                .samples = std::vector<uint16_t>(40 * 30 * 3, 7),
                                                .directory_first = true});
    const struct {
        const char* name;
        std::string bytes;
        const char* format;
    } cases[] = {
        // Headers claiming 4000x4000 (within this test's limit) over the data of a tiny image.
        {"claims much.png", with_png_size(make_png(pattern_rgba(2, 2)), 4000, 4000), "PNG"},
        {"claims much.jpg", with_be16(with_be16(small_jpeg, small_frame + 5, 4000), small_frame + 7, 4000), "JPEG"},
        {"claims much.bmp", make_bmp({.width = 4000, .height = 4000, .bits = 24, .pixels = bmp_pixels}), "BMP"},
        // Whole headers, then the data ends at once or within the first row.
        {"cut.png", cut_after(png, "IDAT", 2), "PNG"},
        {"cut interlaced.png",
         cut_after(make_png({.width = 40, .height = 30, .color = PngColor::Grey, .interlaced = true,
                             .samples = std::vector<uint16_t>(40 * 30, 99)}), "IDAT", 2), "PNG"},
        {"cut.jpg", jpeg.substr(0, jpeg_scan + 2 + scan_header), "JPEG"},
        {"cut frame.jpg", jpeg.substr(0, jpeg_scan + 2 + scan_header + 3), "JPEG"},
        {"cut.webp", lossy.substr(0, lossy.size() / 3), "WebP"},
        {"cut.tif", tiff.substr(0, tiff.size() - 40 * 30 * 3 + 50), "TIFF"},
        {"cut.bmp", make_bmp({.width = 40, .height = 30, .bits = 24, .pixels = bmp_pixels.substr(0, 100)}), "BMP"},
        {"half a row.bmp", make_bmp({.width = 4, .height = 4, .bits = 8, .compression = BMP_RLE8,
                                     .palette = {{0, 0, 0}, {9, 9, 9}}, .pixels = std::string("\x02\x01", 2)}),
         "BMP"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        write_file(file, c.bytes);
        // Stricter than expect_outcome: the reader is called directly, and the message must begin
        // with the format's name and the words for incomplete data.
        EXPECT_THAT([&] { (void)read_image_file(file); },
                    ThrowsMessage<std::runtime_error>(StartsWith(std::string(c.format) + " 数据不完整")))
            << c.name << " (" << c.bytes.size() << " bytes)";
    }
}

// The animation's canvas as its VP8X chunk states it, frames left as they are.
std::string with_webp_canvas(std::string webp, uint32_t width, uint32_t height) {
    const size_t vp8x = webp.find("VP8X");
    for (int i = 0; i < 3; ++i) {
        // The chunk stores each side less one in three bytes, lowest first, with the width at
        // offset 12 and the height at 15. A width of 4000 is stored as 3999, or 0x0F9F, giving 9F
        // 0F 00. A side of 0 cannot be expressed.
        webp[vp8x + 12 + i] = static_cast<char>((width - 1) >> (8 * i));
        webp[vp8x + 15 + i] = static_cast<char>((height - 1) >> (8 * i));
    }
    return webp;
}

// Noise compresses badly, so its encoding needs about as much room as its pixels.
RgbaImage noise_image(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    uint32_t state = 7;
    for (size_t i = 0; i < image.byte_size(); ++i) {
        state = state * 1664525 + 1013904223;
        // Takes the top byte of the state, as the low bits of such a generator repeat after short
        // cycles. The alpha bytes are filled with noise as well.
        image.data()[i] = static_cast<uint8_t>(state >> 24);
    }
    return image;
}

TEST_F(HostileInput, FilesWhoseDataFillsLessThanAnEighthOfTheirClaimAreRefusedAsIncomplete) {
    // Real rows of a narrow image under headers that claim many more: the first row is there, the
    // rest of the claim is not.
    std::vector<uint8_t> grey(64 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i * 37);
    const std::string grey_jpeg = make_jpeg({.width = 64, .height = 8, .color = JpegColor::Grey, .samples = grey,
                                             .quality = 50});
    const size_t grey_frame = grey_jpeg.find("\xFF\xC0");
    // The same picture as a progressive JPEG, whose frame header starts with FF C2 instead of FF
    // C0 but keeps the height at the same offset.
    JpegSpec progressive{.width = 64, .height = 8, .color = JpegColor::Grey, .samples = grey, .quality = 50,
                         .progressive = true};
    const std::string progressive_jpeg = make_jpeg(progressive);
    const size_t progressive_frame = progressive_jpeg.find("\xFF\xC2");
    const RgbaImage frames[] = {pattern_rgba(2, 2), pattern_rgba(2, 2, true)};
    // The shares are far below an eighth in most cases: 16 of 4000 rows in the PNG, 8 of 65500 in
    // the JPEGs, and at most 100 runs of 255 pixels in the RLE bitmap, against 16,000,000 claimed.
    // The last comes close to the line with 40 of 400 rows, a tenth.
    const struct {
        const char* name;
        std::string bytes;
        const char* format;
    } cases[] = {
        {"tall.png", with_png_size(make_png(solid_rgba(4000, 16, {9, 9, 9})), 4000, 4000), "PNG"},
        {"tall.jpg", with_be16(grey_jpeg, grey_frame + 5, 65500), "JPEG"},
        {"tall progressive.jpg", with_be16(progressive_jpeg, progressive_frame + 5, 65500), "JPEG"},
        {"tall.bmp", make_bmp({.width = 4000, .height = 4000, .bits = 24, .pixels = std::string(4000 * 3 * 16, 'x')}),
         "BMP"},
        {"tall rle.bmp", make_bmp({.width = 4000, .height = 4000, .bits = 8, .compression = BMP_RLE8,
                                   .palette = {{0, 0, 0}, {9, 9, 9}},
                                   .pixels = std::string(200, '\xFF') + std::string("\x00\x01", 2)}),
         "BMP"},
        {"big canvas.webp", with_webp_canvas(make_animated_webp(frames), 4000, 4000), "WebP"},
        // Nothing bounds what the data may hold beforehand: the rows it delivered are counted.
        {"tenth.png", with_png_size(make_png(noise_image(64, 40)), 64, 400), "PNG"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        write_file(file, c.bytes);
        // The message must also contain the words for one eighth, so that a refusal with the same
        // opening but another reason does not pass.
        EXPECT_THAT([&] { (void)read_image_file(file); },
                    ThrowsMessage<std::runtime_error>(AllOf(StartsWith(std::string(c.format) + " 数据不完整"),
                                                            HasSubstr("八分之一"))))
            << c.name << " (" << c.bytes.size() << " bytes)";
    }
    // Data for a quarter of the claim is a file cut short: decoded as far as it goes.
    expect_outcome("quarter.png", with_png_size(make_png(noise_image(64, 40)), 64, 160), decoded(64, 160));
    // Frames of 2x2 on a 4x4 canvas cover 4 of 16 pixels, a quarter, so this file is accepted
    // where the 4000x4000 canvas was refused.
    expect_outcome("quarter canvas.webp", with_webp_canvas(make_animated_webp(frames), 4, 4), decoded(4, 4));
}

// ImageMagick stand-ins that answer a refused TIFF with hostile output of their own.
TEST_F(HostileInput, AConverterThatWritesHostileOutputFailsWithAMessageOrKeepsTheSize) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    // Points temporary files at a folder of the test's own, so that anything left behind after a
    // conversion shows up in the check at the end of the loop.
    ScopedEnvironmentVariable tmpdir{"TMPDIR", (dir / "tmp").string()};
    fs::create_directories(dir / "tmp");
    const std::string png = make_png(pattern_rgba(20, 10));
    write_file(dir / "huge.png", with_png_size(png, 100000, 100000));
    write_file(dir / "cut.png", png.substr(0, png.size() * 2 / 3));
    // Each script finds its output path in the fourth argument once the PNG32: prefix is stripped.
    // The flooding one writes 3,000,000 bytes to stderr and exits with 3, and the message must
    // quote the start of that text.
    const struct {
        const char* name;
        std::string script;
        std::string expected;
    } cases[] = {
        {"claims a huge size", "cp '" + (dir / "huge.png").string() + "' \"${4#PNG32:}\"", TOO_LARGE},
        {"stops early", "cp '" + (dir / "cut.png").string() + "' \"${4#PNG32:}\"", decoded(20, 10)},
        {"writes a folder", "mkdir \"${4#PNG32:}\"", "Is a directory"},
        {"floods its streams", "head -c 3000000 /dev/zero | tr '\\0' x >&2; exit 3",
         "ImageMagick 读取 TIFF 失败：xxxx"},
    };
    for (const auto& c : cases) {
        write_script(dir / "bin/magick", c.script);
        // The content is no TIFF, so the program's own reader refuses it and the .tif suffix sends
        // it on to the script.
        expect_outcome(std::string(c.name) + ".tif", "not a TIFF", c.expected, Processor(dir / "bin/magick"));
        // Holds after success and failure alike, and also where the script made a folder in place
        // of a file.
        EXPECT_EQ(folder_entries(dir / "tmp"), std::vector<fs::path>{}) << c.name;
    }
}

// Each output format with the name its test files are given.
constexpr std::pair<OutputFormat, const char*> FORMATS[] = {{OutputFormat::png, "PNG"}, {OutputFormat::tiff, "TIFF"}};

// What the destination's folder holds, names only.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    // Keeps the order folder_entries gives; callers compare with a fixed list, so that order
    // counts.
    for (const fs::path& entry : folder_entries(folder)) names.push_back(entry.filename().string());
    return names;
}

TEST_F(HostileInput, AFolderWhereTheOutputFileShouldBeIsLeftAsItIs) {
    const Processor processor(std::nullopt);
    for (const auto& [format, name] : FORMATS) {
        SCOPED_TRACE(name);
        const fs::path destination = dir / "out" / (std::string("taken.") + name);
        // The file inside makes the folder non-empty, and its content shows afterwards whether
        // saving touched it.
        write_file(destination / "inside.txt", "kept");
        EXPECT_THAT([&] { processor.save_image(pattern_rgba(8, 8), destination, format); },
                    ThrowsMessage<std::runtime_error>(HasSubstr(testing::is_a_folder_text())));
        EXPECT_EQ(read_file_bytes(destination / "inside.txt"), "kept");
    }
    // The exact list also proves that the failed saves left no temporary file beside the two
    // folders.
    EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"taken.PNG", "taken.TIFF"}));
}

TEST_F(HostileInput, AFullDiskKeepsTheEarlierOutputWholeAndLeavesNoTemporary) {
    std::string why_not;
    const auto disk = SmallFileSystem::mount(512 * 1024, why_not);
    // Where no small file system can be mounted the test is skipped with the reason, not failed.
    if (!disk) GTEST_SKIP() << why_not;
    const Processor processor(std::nullopt);
    // Noise of 256 x 256 pixels is 262,144 bytes that hardly shrink. That is still less than the
    // 524,288 of the disk, so the failure depends on fill_up having run first.
    const RgbaImage large = noise_image(256, 256);
    // Both formats are encoded in memory first, so the write that fails is the program's own and
    // gives the system's reason.
    for (const auto& [format, name] : FORMATS) {
        SCOPED_TRACE(name);
        const fs::path destination = disk->path() / (std::string("photo.") + name);
        // Frees the space the previous round filled, without which the small first save would
        // fail. In the first round there is no filler yet, and fs::remove does not treat that as
        // an error.
        fs::remove(disk->path() / "filler");
        processor.save_image(pattern_rgba(4, 4), destination, format);
        // Read back before the disk is filled, as the reference for the check that the failed save
        // changed no byte.
        const std::string earlier = read_file_bytes(destination);
        disk->fill_up();
        // The file the user asked for, never the hidden temporary beside it.
        EXPECT_THAT([&] { processor.save_image(large, destination, format); },
                    ThrowsMessage<std::runtime_error>(AllOf(StartsWith(path_to_utf8(destination) + ": "),
                                                            HasSubstr("No space left on device"),
                                                            Not(HasSubstr(".tmp")))));
        EXPECT_EQ(read_file_bytes(destination), earlier);
    }
    // The filler of the last round is still there, and next to it only the two outputs, so no
    // temporary outlived its failed save.
    EXPECT_EQ(names_in(disk->path()), (std::vector<std::string>{"filler", "photo.PNG", "photo.TIFF"}));
}

}  // namespace
}  // namespace vitrell::testing
