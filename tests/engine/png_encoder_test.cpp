#include "engine/codecs/png_encoder.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "baseline_png_encoder.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/codecs/png_row_filter.hpp"
#include "readback.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"

#ifdef __linux__
#include <sched.h>
#endif

namespace vitrell::testing {
namespace {

using Painter = std::function<void(uint32_t x, uint32_t y, uint8_t* rgba)>;

RgbaImage painted(uint32_t width, uint32_t height, const Painter& paint) {
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) paint(x, y, image.pixel(x, y));
    }
    return image;
}

Painter noise(bool opaque) {
    auto random = std::make_shared<std::mt19937>(11);
    return [random, opaque](uint32_t, uint32_t, uint8_t* p) {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>((*random)());
        if (opaque) p[3] = 255;
    };
}

void flat(uint32_t, uint32_t, uint8_t* p) { std::memcpy(p, "\xF0\xF0\xF0\xFF", 4); }

void gradient(uint32_t x, uint32_t y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x);
    p[1] = static_cast<uint8_t>(y);
    p[2] = static_cast<uint8_t>(x + y);
    p[3] = 255;
}

// A matte result: transparent border with leftover colour under alpha 0, an opaque grainy subject.
Painter cut_out(uint32_t width, uint32_t height) {
    auto random = std::make_shared<std::mt19937>(5);
    return [=](uint32_t x, uint32_t y, uint8_t* p) {
        const bool subject = x > width / 4 && x < width * 3 / 4 && y > height / 5 && y < height * 4 / 5;
        const auto grain = static_cast<uint8_t>((*random)() % 16);
        p[0] = static_cast<uint8_t>(subject ? 90 + grain : 250);
        p[1] = static_cast<uint8_t>(subject ? x / 3 + grain : 251);
        p[2] = static_cast<uint8_t>(subject ? y / 3 : 249);
        p[3] = subject ? 255 : (x + y) % 7 == 0 ? 12 : 0;
    };
}

struct EncoderCase {
    const char* name;
    uint32_t width;
    uint32_t height;
    Painter paint;
};

// Shapes around the filters' edges (one pixel, one row, one column, odd widths) and contents
// around the compressor's (incompressible, flat, smooth, alpha patterns), plus one image large
// enough to be split into bands that are compressed separately and joined.
std::vector<EncoderCase> encoder_cases() {
    return {
        {"one_pixel", 1, 1, noise(false)},
        {"one_row", 301, 1, noise(false)},
        {"one_column", 1, 257, gradient},
        {"odd_width_noise", 97, 61, noise(false)},
        {"opaque_noise", 128, 40, noise(true)},
        {"flat", 333, 211, flat},
        {"gradient", 515, 77, gradient},
        {"alpha_pattern", 203, 149, [](uint32_t x, uint32_t y, uint8_t* p) {
             gradient(x, y, p);
             p[3] = static_cast<uint8_t>((x * 37 + y * 11) % 5 == 0 ? 0 : x ^ y);
         }},
        {"banded_cut_out", 700, 900, cut_out(700, 900)},
    };
}

RgbaImage decode_png(const std::vector<uint8_t>& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) throw std::runtime_error(image.message);
    image.format = PNG_FORMAT_RGBA;
    RgbaImage rgba(image.width, image.height);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) throw std::runtime_error(image.message);
    return rgba;
}

uint32_t big_endian_32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The filtered rows a PNG file holds: its IDAT data inflated. Checks each chunk's CRC on the way.
std::vector<uint8_t> inflated_idat(const std::vector<uint8_t>& file) {
    std::vector<uint8_t> compressed;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = big_endian_32(&file[at]);
        EXPECT_EQ(crc32(0, &file[at + 4], length + 4), big_endian_32(&file[at + 8 + length])) << "chunk at " << at;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            compressed.insert(compressed.end(), &file[at + 8], &file[at + 8] + length);
        }
        at += 12 + size_t{length};
    }
    z_stream z{};
    inflateInit(&z);
    z.next_in = compressed.data();
    z.avail_in = static_cast<uInt>(compressed.size());
    std::vector<uint8_t> rows;
    uint8_t buffer[1 << 14];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        rows.insert(rows.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    EXPECT_EQ(status, Z_STREAM_END) << "zlib stream (and its Adler-32) not intact";
    return rows;
}

TEST(PngEncoder, DecodesToTheSamePixelsAndIsNoLargerThanLibpngAtLevelNine) {
    for (const EncoderCase& c : encoder_cases()) {
        SCOPED_TRACE(c.name);
        const RgbaImage image = painted(c.width, c.height, c.paint);
        const std::vector<uint8_t> file = encode_png(image);
        EXPECT_TRUE(same_pixels(decode_png(file), image));

        const std::vector<uint8_t> baseline = bench::encode_png_baseline(image);
        EXPECT_LE(file.size(), baseline.size());
        // Same filter for every row as libpng picks: only the deflate step differs.
        EXPECT_EQ(inflated_idat(file), inflated_idat(baseline));
    }
}

// Fast compression keeps every pixel, with each row filtered for the least entropy at any size.
TEST(PngEncoder, FastCompressionKeepsThePixelsWithRowsFilteredForTheLeastEntropy) {
    for (const EncoderCase& c : encoder_cases()) {
        SCOPED_TRACE(c.name);
        const RgbaImage image = painted(c.width, c.height, c.paint);
        const std::vector<uint8_t> file = encode_png(image, {}, Compression::fast);
        EXPECT_TRUE(same_pixels(decode_png(file), image));
        std::vector<uint8_t> rows(filtered_row_bytes(image) * image.height());
        filter_png_rows(image, 0, image.height(), rows.data(), RowFilterRule::least_entropy);
        EXPECT_EQ(inflated_idat(file), rows);
    }
}

// Images of more than 8 MiB of rows take the banded path: each band's rows filtered for the least
// entropy and deflated the cheapest way that keeps the file about as small as libpng's, or where
// that is not enough, libpng's own rows and zlib; nearly flat ones get libpng's rows throughout.
TEST(PngEncoder, LargeImagesDecodeToTheSamePixelsAndAreAboutAsSmallAsLibpngAtLevelNine) {
    constexpr uint32_t WIDTH = 1600;
    constexpr uint32_t HEIGHT = 1400;
    struct LargeCase {
        const char* name;
        Painter paint;
        bool libpng_rows_only;
    };
    const std::vector<LargeCase> cases = {
        {"smooth", gradient, false},
        {"grainy_cut_out", cut_out(WIDTH, HEIGHT), false},
        {"noise", noise(true), false},
        // Runs between stretches of grain: the run-length way.
        {"grain_between_flat_margins",
         [grain = noise(true)](uint32_t x, uint32_t y, uint8_t* p) {
             if (x < WIDTH / 5 || x >= WIDTH * 4 / 5) {
                 flat(x, y, p);
             } else {
                 grain(x, y, p);
             }
         },
         false},
        {"flat", flat, true},
    };
    for (const LargeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaImage image = painted(WIDTH, HEIGHT, c.paint);
        const std::vector<uint8_t> file = encode_png(image);
        EXPECT_TRUE(same_pixels(decode_png(file), image));
        // The ways are chosen by probes of each band, which foretell the file's size within about a
        // per cent: on the grainy cut-out it comes out 0.6 % above libpng's.
        const std::vector<uint8_t> baseline = bench::encode_png_baseline(image);
        EXPECT_LE(file.size(), baseline.size() + baseline.size() / 100);

        // Each band holds its rows filtered by one rule or the other, whole.
        std::vector<uint8_t> by_entropy(filtered_row_bytes(image) * HEIGHT);
        filter_png_rows(image, 0, HEIGHT, by_entropy.data(), RowFilterRule::least_entropy);
        const std::vector<uint8_t> by_sum = inflated_idat(baseline);
        const std::vector<uint8_t> rows = inflated_idat(file);
        ASSERT_EQ(rows.size(), by_sum.size());
        for (const PngBand& band : png_bands(image)) {
            SCOPED_TRACE(band.offset);
            const auto same = [&](const std::vector<uint8_t>& expected) {
                return std::equal(rows.begin() + band.offset, rows.begin() + band.offset + band.size,
                                  expected.begin() + band.offset);
            };
            EXPECT_TRUE(same(by_sum) || (!c.libpng_rows_only && same(by_entropy)));
        }
    }
}

// A photograph of wood grain as a camera saves it: fine rings, sensor noise, then JPEG's blocks.
// Its rows look like grain to a run-length sample, yet only a real parser codes them smaller than
// libpng at level 9 does.
TEST(PngEncoder, AJpegPhotographOfFineGrainIsNoLargerThanLibpngAtLevelNine) {
    constexpr uint32_t WIDTH = 1600;
    constexpr uint32_t HEIGHT = 1400;
    std::mt19937 random(3);
    std::normal_distribution<double> sensor(0, 3);
    const RgbaImage wood = painted(WIDTH, HEIGHT, [&](uint32_t x, uint32_t y, uint8_t* p) {
        const double ring = std::sin(0.11 * std::hypot(x + 900.0, y * 0.15 - 300.0) + 0.004 * x);
        const double tone = 150 + 40 * ring + sensor(random);
        p[0] = static_cast<uint8_t>(std::clamp(tone, 0.0, 255.0));
        p[1] = static_cast<uint8_t>(std::clamp(tone * 0.7, 0.0, 255.0));
        p[2] = static_cast<uint8_t>(std::clamp(tone * 0.45, 0.0, 255.0));
        p[3] = 255;
    });
    const std::string jpeg = make_jpeg(wood, 90);
    const RgbaImage photo =
        read_jpeg({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}).rgba;

    const std::vector<uint8_t> file = encode_png(photo);
    EXPECT_TRUE(same_pixels(decode_png(file), photo));
    EXPECT_LE(file.size(), bench::encode_png_baseline(photo).size());
}

// Smooth skies and backdrops are where a probe without the band's history flatters the cheap ways
// the most, against zlib's: the file must still come out no larger than libpng's, with no allowance.
TEST(PngEncoder, SmoothSkiesAndBackdropsAreNoLargerThanLibpngAtLevelNine) {
    constexpr uint32_t WIDTH = 1600;
    constexpr uint32_t HEIGHT = 1400;
    const auto sky = [](uint32_t x, uint32_t y, uint8_t* p) {
        const double glow = 30 * std::exp(-std::hypot(x - 1200.0, y - 300.0) / 500);
        p[0] = static_cast<uint8_t>(std::clamp(40 + y * 0.1 + glow, 0.0, 255.0));
        p[1] = static_cast<uint8_t>(std::clamp(80 + y * 0.08 + glow * 0.8, 0.0, 255.0));
        p[2] = static_cast<uint8_t>(std::clamp(160 - y * 0.05 + glow * 0.3, 0.0, 255.0));
        p[3] = 255;
    };
    const auto backdrop = [](uint32_t x, uint32_t y, uint8_t* p) {
        const double r = std::hypot(x - WIDTH / 2.0, y - HEIGHT / 2.0) / std::hypot(WIDTH / 2.0, HEIGHT / 2.0);
        const auto tone = static_cast<uint8_t>(244 - r * 60);
        p[0] = tone;
        p[1] = static_cast<uint8_t>(tone + r * 4);
        p[2] = static_cast<uint8_t>(tone + r * 12);
        p[3] = 255;
    };
    const std::string sky_jpeg = make_jpeg(painted(WIDTH, HEIGHT, sky), 92);
    const struct {
        const char* name;
        RgbaImage image;
    } cases[] = {
        {"sky_from_jpeg", read_jpeg({reinterpret_cast<const uint8_t*>(sky_jpeg.data()), sky_jpeg.size()}).rgba},
        {"radial_backdrop", painted(WIDTH, HEIGHT, backdrop)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = encode_png(c.image);
        EXPECT_TRUE(same_pixels(decode_png(file), c.image));
        EXPECT_LE(file.size(), bench::encode_png_baseline(c.image).size());
    }
}

#ifdef __linux__
// Runs `work` with this thread (and so every thread it starts) limited to one core.
template <class Work>
auto on_one_core(Work work) {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    sched_setaffinity(0, sizeof one, &one);
    auto result = work();
    sched_setaffinity(0, sizeof all, &all);
    return result;
}

TEST(PngEncoder, OutputDoesNotDependOnHowManyCoresHelped) {
    // One image for the near-optimal path, one large enough for the fast one.
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{700, 900}, {1600, 1400}}) {
        SCOPED_TRACE(width);
        const RgbaImage image = painted(width, height, cut_out(width, height));
        const std::vector<uint8_t> all_cores = encode_png(image);
        EXPECT_EQ(on_one_core([&] { return encode_png(image); }), all_cores);
        EXPECT_EQ(encode_png(image), all_cores);
    }
}
#endif

// The encoder deflates its bands apart, and the level experiment measures them one by one: together
// they hold every filtered row once, in order, in whole rows, and a large image gets several.
TEST(PngBands, HoldEveryFilteredRowOnceInOrderInWholeRows) {
    const struct {
        uint32_t width;
        uint32_t height;
        bool several;
    } cases[] = {{1, 1, false}, {5, 3, false}, {1600, 1400, true}, {700000, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const RgbaImage image(c.width, c.height);
        const size_t row = filtered_row_bytes(image);
        const std::vector<PngBand> bands = png_bands(image);
        ASSERT_FALSE(bands.empty());
        EXPECT_EQ(bands.size() > 1, c.several);
        size_t next = 0;
        for (const PngBand& band : bands) {
            EXPECT_EQ(band.offset, next);
            EXPECT_GT(band.size, 0u);
            EXPECT_EQ(band.size % row, 0u);
            next = band.offset + band.size;
        }
        EXPECT_EQ(next, row * c.height);
        // As many rows in each band as in the first, except in the last, which takes what is left.
        for (size_t i = 1; i + 1 < bands.size(); ++i) EXPECT_EQ(bands[i].size, bands[0].size);
        EXPECT_LE(bands.back().size, bands[0].size);
    }
    EXPECT_TRUE(png_bands(RgbaImage(0, 0)).empty());
}

TEST(PngEncoder, RefusesAnEmptyImage) {
    EXPECT_THROW((void)encode_png(RgbaImage(0, 0)), std::runtime_error);
}

}  // namespace
}  // namespace vitrell::testing
