// Decoding time of each reader on a photo-sized image (2048x1536), from memory, and of the PNG
// reader on large files (24 megapixels), where inflating the image data weighs most.

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <string>

#include "engine/codecs/image_readers.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace vitrell;

constexpr uint32_t WIDTH = 2048;
constexpr uint32_t HEIGHT = 1536;

// Built on the first call and then shared, so the readers that use it decode the same picture.
const RgbaImage& sample_image() {
    static const RgbaImage image = testing::pattern_rgba(WIDTH, HEIGHT, true);
    return image;
}

// The caller encodes the file before the timed loop, so only decoding is measured. Items are
// pixels, which makes the reported rate pixels per second and lets images of different sizes be
// compared.
void run(benchmark::State& state, const std::string& file, DecodedImage (*read)(std::span<const uint8_t>)) {
    size_t pixels = 0;
    for (auto _ : state) {
        DecodedImage decoded = read(testing::as_bytes(file));
        benchmark::DoNotOptimize(decoded.rgba.data());
        pixels = decoded.rgba.pixel_count();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}

constexpr uint32_t LARGE_WIDTH = 6000;
constexpr uint32_t LARGE_HEIGHT = 4000;

// Smooth shading with sensor-like noise, opaque: written as 8-bit RGB, the way cameras' PNGs are.
const std::string& large_photo_png() {
    // Kept for the whole process, because the library may call a benchmark function several times
    // while it settles on an iteration count, and building 24 million pixels each time would be
    // slow.
    static const std::string file = [] {
        testing::PngSpec recipe{.width = LARGE_WIDTH, .height = LARGE_HEIGHT, .color = testing::PngColor::Rgb};
        recipe.samples.reserve(size_t{LARGE_WIDTH} * LARGE_HEIGHT * 3);
        // The fixed seed gives the same file on every run, so timings stay comparable.
        std::mt19937 random(11);
        for (uint32_t y = 0; y < LARGE_HEIGHT; ++y) {
            for (uint32_t x = 0; x < LARGE_WIDTH; ++x) {
                // One value from 0 to 8 is shared by the three channels, so the grain changes
                // brightness rather than hue.
                const auto noise = static_cast<uint32_t>(random() % 9);
                // Sums past 255 wrap: the last pixel has 199 + 79 = 278 before noise and is stored
                // as 22 or a little more.
                recipe.samples.push_back(static_cast<uint16_t>((x / 30 + y / 50 + noise) % 256));
                recipe.samples.push_back(static_cast<uint16_t>((x * y / 90000 + noise) % 256));
                // The unsigned subtraction cannot go below zero: y / 25 reaches at most 159, which
                // leaves 41.
                recipe.samples.push_back(static_cast<uint16_t>((200 - y / 25 + x / 60 + noise) % 256));
            }
        }
        return testing::make_png(recipe);
    }();
    return file;
}

// Flat shapes on white with transparent corners: clip art, 8-bit RGBA.
const std::string& large_clip_art_png() {
    static const std::string file = [] {
        RgbaImage image = testing::solid_rgba(LARGE_WIDTH, LARGE_HEIGHT, {255, 255, 255, 255});
        for (uint32_t y = 0; y < LARGE_HEIGHT; ++y) {
            for (uint32_t x = 0; x < LARGE_WIDTH; ++x) {
                // Widened to signed 64 bits first, since left of the centre or above it the
                // difference is negative and would wrap in uint32_t.
                const int64_t dx = int64_t{x} - LARGE_WIDTH / 2;
                const int64_t dy = int64_t{y} - LARGE_HEIGHT / 2;
                // Later shapes overwrite earlier ones: the pixel (3300, 3200) lies inside this
                // circle but ends up with the last colour, as y > 3000 and x > y.
                if (dx * dx + dy * dy < int64_t{1500} * 1500) testing::set_pixel(image, x, y, {51, 102, 204, 255});
                if (x < 500 && y < 500) testing::set_pixel(image, x, y, {0, 0, 0, 0});
                if (y > 3000 && x > y) testing::set_pixel(image, x, y, {238, 119, 34, 255});
            }
        }
        return testing::make_png(image);
    }();
    return file;
}

void BM_ReadPng(benchmark::State& state) { run(state, testing::make_png(sample_image()), read_png); }
void BM_ReadJpeg(benchmark::State& state) { run(state, testing::make_jpeg(sample_image(), 90), read_jpeg); }
void BM_ReadWebpLossy(benchmark::State& state) { run(state, testing::make_webp(sample_image(), false), read_webp); }
void BM_ReadTiffLzw(benchmark::State& state) { run(state, testing::make_tiff(sample_image()), read_tiff); }
void BM_ReadPngLargePhoto(benchmark::State& state) { run(state, large_photo_png(), read_png); }
void BM_ReadPngLargeClipArt(benchmark::State& state) { run(state, large_clip_art_png(), read_png); }
// The masks put red in the lowest byte and alpha in the highest. BMP pixels are little-endian, so
// that is R, G, B, A in memory and the image's bytes serve as they are. Rows of four-byte pixels
// also need no padding.
void BM_ReadBmp32(benchmark::State& state) {
    const RgbaImage& image = sample_image();
    const std::string bmp = testing::make_bmp(
        {.header = testing::BmpHeader::V5, .width = WIDTH, .height = HEIGHT, .bits = 32,
         .compression = testing::BMP_BITFIELDS, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         .pixels = std::string(reinterpret_cast<const char*>(image.data()), image.byte_size())});
    run(state, bmp, read_bmp);
}

BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPngLargePhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPngLargeClipArt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebpLossy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTiffLzw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBmp32)->Unit(benchmark::kMillisecond);

}  // namespace
