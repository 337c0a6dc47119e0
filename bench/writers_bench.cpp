// Cost of writing results: the PNG encoder at its highest deflate level, and the LZW TIFF writer.
// Two contents bound the range: a flat matte-like image and a noisy photo-like one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "baseline_png_encoder.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"

namespace {

using vitrell::RgbaImage;

RgbaImage bench_image(uint32_t side, bool noisy) {
    RgbaImage image(side, side);
    std::mt19937 random(7);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t* p = image.pixel(x, y);
            const bool border = x < side / 8 || y < side / 8 || x >= side - side / 8 || y >= side - side / 8;
            const uint8_t grain = noisy ? static_cast<uint8_t>(random() % 24) : 0;
            p[0] = static_cast<uint8_t>(x * 255 / side + grain);
            p[1] = static_cast<uint8_t>(y * 255 / side + grain);
            p[2] = static_cast<uint8_t>(128 + grain);
            p[3] = border ? 0 : 255;
        }
    }
    return image;
}

void set_counters(benchmark::State& state, const RgbaImage& image) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.byte_size()));
}

template <std::vector<uint8_t> (*encode)(const RgbaImage&)>
void BM_EncodePng(benchmark::State& state) {
    const RgbaImage image = bench_image(static_cast<uint32_t>(state.range(0)), state.range(1) != 0);
    size_t size = 0;
    for (auto _ : state) {
        size = encode(image).size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    set_counters(state, image);
}
BENCHMARK(BM_EncodePng<vitrell::encode_png>)->ArgsProduct({{512, 2048}, {0, 1}})->Unit(benchmark::kMillisecond);
// libpng with zlib at level 9: the straightforward writer the encoder replaces.
BENCHMARK(BM_EncodePng<vitrell::bench::encode_png_baseline>)
    ->ArgsProduct({{512, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_WriteTiff(benchmark::State& state) {
    const RgbaImage image = bench_image(static_cast<uint32_t>(state.range(0)), state.range(1) != 0);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vitrell_bench_" + std::to_string(::getpid()) + ".tif");
    for (auto _ : state) vitrell::write_tiff({image, file});
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
    set_counters(state, image);
}
BENCHMARK(BM_WriteTiff)->ArgsProduct({{512, 2048}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
