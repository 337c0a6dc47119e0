/*
 * Feeds damaged image files to the PNG, JPEG, WebP, TIFF and BMP readers and checks that a call
 * ends in a consistent image or a std::runtime_error. Small valid files, each paired with its
 * reader, are cut at every length by the first test and have random bytes overwritten by the
 * second. Both judge the outcome through expect_handled, which accepts success as well as failure,
 * and size_fields keeps the random damage away from stored dimensions. The last test builds its
 * own input, garbage behind bare signatures, and insists on a throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"

namespace vitrell {
namespace {

using testing::as_bytes;

// The name does more than label failures: size_fields searches it for the format to choose a
// header layout, so a sample whose name lacks its format gets no protected bytes.
struct Sample {
    const char* name;
    std::string bytes;
    std::function<DecodedImage(std::span<const uint8_t>)> read;
};

using ByteRange = std::pair<size_t, size_t>;  // [first, last)

// Offsets count from the first byte of the tag, not its end: a tag at 100 with 5 and 9 gives [105,
// 109). A chance match inside compressed data is added too, which merely leaves a few more bytes
// undamaged.
void add_after_each(const std::string& bytes, std::string_view tag, size_t from, size_t to,
                    std::vector<ByteRange>& out) {
    for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        out.push_back({at + from, at + to});
    }
}

// Where a sample stores its width and height (and, for TIFF, its tile size). A damaged size that
// is still within the limit is honoured, which would make this test allocate gigabytes; claimed
// sizes have their own tests.
std::vector<ByteRange> size_fields(const Sample& sample) {
    const std::string& b = sample.bytes;
    std::vector<ByteRange> out;
    const std::string_view name = sample.name;
    if (name.find("png") != std::string_view::npos) out.push_back({16, 24});
    if (name.find("bmp") != std::string_view::npos) out.push_back({18, 26});
    if (name.find("jpeg") != std::string_view::npos) {
        // Marker, segment length and precision take five bytes before height and width. C0 starts
        // a baseline frame, C2 a progressive one.
        add_after_each(b, "\xFF\xC0", 5, 9, out);
        add_after_each(b, "\xFF\xC2", 5, 9, out);
    }
    if (name.find("webp") != std::string_view::npos) {
        out.push_back({24, 30});                // VP8X canvas
        add_after_each(b, "ANMF", 14, 20, out);  // frame size
        // Tag and chunk size take 8 bytes. Lossy data then has a 3-byte frame tag and a 3-byte
        // start code before its size, lossless data a single signature byte.
        add_after_each(b, "VP8 ", 14, 18, out);
        add_after_each(b, "VP8L", 9, 13, out);
    }
    if (name.find("tiff") != std::string_view::npos) {
        // Low byte first, so the walk below holds only for little-endian samples, and it covers
        // just the first directory.
        const auto u16 = [&](size_t at) { return unsigned{uint8_t(b[at])} | unsigned{uint8_t(b[at + 1])} << 8; };
        const size_t directory = u16(4) | size_t{u16(6)} << 16;
        for (unsigned i = 0; i < u16(directory); ++i) {
            const size_t entry = directory + 2 + 12 * i;
            const unsigned tag = u16(entry);
            // The whole 12-byte entry is kept, because its type and count also decide how the size
            // is read.
            if (tag == 256 || tag == 257 || tag == 322 || tag == 323) out.push_back({entry, entry + 12});
        }
    }
    return out;
}

bool inside(const std::vector<ByteRange>& ranges, size_t at) {
    return std::any_of(ranges.begin(), ranges.end(), [at](ByteRange r) { return at >= r.first && at < r.second; });
}

std::vector<Sample> samples() {
    const RgbaImage image = testing::pattern_rgba(24, 20, true);
    std::vector<RgbaImage> frames;
    frames.push_back(image.clone());
    frames.push_back(testing::pattern_rgba(24, 20));
    std::vector<uint32_t> indices(24 * 20);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i % 7);
    // The RLE8 pixels pass an explicit length of 14, since they contain zero bytes that would
    // otherwise end the string early.
    return {
        {"png", testing::make_png(image), read_png},
        {"interlaced png",
         testing::make_png({.width = 24, .height = 20, .color = testing::PngColor::Rgba, .interlaced = true,
                            .samples = testing::rgba_samples(image)}),
         read_png},
        {"jpeg", testing::make_jpeg(image, 80), read_jpeg},
        {"progressive jpeg",
         testing::make_jpeg({.width = 24, .height = 20, .color = testing::JpegColor::Grey,
                             .samples = std::vector<uint8_t>(480, 99), .progressive = true}),
         read_jpeg},
        {"lossy webp", testing::make_webp(image, false), read_webp},
        {"lossless webp", testing::make_webp(image, true), read_webp},
        {"animated webp", testing::make_animated_webp(frames), read_webp},
        {"tiff", testing::make_tiff(image), read_tiff},
        {"tiled cmyk tiff",
         testing::make_tiff(testing::TiffPage{.width = 24, .height = 20, .color = testing::TiffColor::Cmyk,
                                              .samples = testing::rgba_samples(image), .tile_size = 16}),
         read_tiff},
        {"bmp", testing::make_bmp({.header = testing::BmpHeader::V5, .width = 24, .height = 20, .bits = 32,
                                   .compression = testing::BMP_BITFIELDS,
                                   .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                   .pixels = std::string(reinterpret_cast<const char*>(image.data()), image.byte_size())}),
         read_bmp},
        {"rle8 bmp", testing::make_bmp({.width = 24, .height = 20, .bits = 8, .compression = testing::BMP_RLE8,
                                        .palette = {{1, 2, 3, 255}, {4, 5, 6, 255}},
                                        .pixels = std::string("\x05\x01\x00\x02\x03\x04\x00\x03\x01\x00\x01\x00\x00\x01", 14)}),
         read_bmp},
    };
}

// Damaged files either decode to an image of the claimed size or fail with a message; they never
// crash, hang or throw anything else.
void expect_handled(const Sample& sample, const std::string& bytes, const std::string& what) {
    // Only std::runtime_error is caught; another exception leaves this function and fails the
    // running test.
    try {
        const DecodedImage decoded = sample.read(as_bytes(bytes));
        EXPECT_EQ(decoded.rgba.byte_size(), size_t{decoded.rgba.width()} * decoded.rgba.height() * 4) << what;
    } catch (const std::runtime_error& error) {
        EXPECT_STRNE(error.what(), "") << what;
    }
}

TEST(ReaderRobustness, EveryTruncationIsHandled) {
    for (const Sample& sample : samples()) {
        // Runs from the empty file to one byte short of the whole.
        for (size_t length = 0; length < sample.bytes.size(); ++length) {
            expect_handled(sample, sample.bytes.substr(0, length),
                           std::string(sample.name) + " cut to " + std::to_string(length));
        }
    }
}

TEST(ReaderRobustness, RandomDamageIsHandled) {
    // The fixed seed makes failures repeatable. All samples draw from this one generator, so
    // inserting a sample changes the damage done to those after it.
    std::mt19937 random(20240611);
    for (const Sample& sample : samples()) {
        const std::vector<ByteRange> kept = size_fields(sample);
        for (int round = 0; round < 300; ++round) {
            // A fresh copy each round keeps damage from piling up.
            std::string bytes = sample.bytes;
            const int flips = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < flips; ++i) {
                const size_t at = random() % bytes.size();
                // A protected position is skipped, not drawn again, so a round may change fewer
                // bytes than flips, or none.
                if (!inside(kept, at)) bytes[at] = static_cast<char>(random());
            }
            expect_handled(sample, bytes, std::string(sample.name) + " round " + std::to_string(round));
        }
    }
}

TEST(ReaderRobustness, GarbageBehindEachSignatureFails) {
    const std::string garbage(64, '\xA5');
    const std::pair<const char*, std::function<DecodedImage(std::span<const uint8_t>)>> readers[] = {
        {"\x89PNG\r\n\x1A\n", read_png}, {"\xFF\xD8\xFF", read_jpeg}, {"RIFF\x40\0\0\0WEBP", read_webp},
        {"II*\0", read_tiff},            {"MM\0*", read_tiff},        {"BM", read_bmp},
    };
    // Runs parallel to readers and must keep its order. Measuring the literals instead would stop
    // at their zero bytes, giving 3 for the first TIFF signature.
    const size_t lengths[] = {8, 3, 12, 4, 4, 2};
    for (size_t i = 0; i < std::size(readers); ++i) {
        const std::string bytes = std::string(readers[i].first, lengths[i]) + garbage;
        EXPECT_THROW(readers[i].second(as_bytes(bytes)), std::runtime_error) << "signature " << i;
        EXPECT_THROW(readers[i].second(as_bytes(std::string())), std::runtime_error) << "empty, reader " << i;
    }
}

}  // namespace
}  // namespace vitrell
