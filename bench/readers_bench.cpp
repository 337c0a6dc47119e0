// Decoding time of each reader on a photo-sized image (2048x1536), from memory.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "engine/image_readers.hpp"
#include "support/fixtures.hpp"

namespace {

using namespace vitrell;

constexpr uint32_t WIDTH = 2048;
constexpr uint32_t HEIGHT = 1536;

const RgbaImage& sample_image() {
    static const RgbaImage image = testing::pattern_rgba(WIDTH, HEIGHT, true);
    return image;
}

void run(benchmark::State& state, const std::string& file, DecodedImage (*read)(std::span<const uint8_t>)) {
    for (auto _ : state) {
        DecodedImage decoded = read(testing::as_bytes(file));
        benchmark::DoNotOptimize(decoded.rgba.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{WIDTH} * HEIGHT);
}

void BM_ReadPng(benchmark::State& state) { run(state, testing::make_png(sample_image()), read_png); }
void BM_ReadJpeg(benchmark::State& state) { run(state, testing::make_jpeg(sample_image(), 90), read_jpeg); }
void BM_ReadWebpLossy(benchmark::State& state) { run(state, testing::make_webp(sample_image(), false), read_webp); }
void BM_ReadTiffLzw(benchmark::State& state) { run(state, testing::make_tiff(sample_image()), read_tiff); }
void BM_ReadBmp32(benchmark::State& state) {
    const RgbaImage& image = sample_image();
    const std::string bmp = testing::make_bmp(
        {.header = testing::BmpHeader::V5, .width = WIDTH, .height = HEIGHT, .bits = 32,
         .compression = testing::BMP_BITFIELDS, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
         .pixels = std::string(reinterpret_cast<const char*>(image.data()), image.byte_size())});
    run(state, bmp, read_bmp);
}

BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWebpLossy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTiffLzw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBmp32)->Unit(benchmark::kMillisecond);

}  // namespace
