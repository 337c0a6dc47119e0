// Cost of writing results: the PNG encoder at its highest deflate level, and the LZW TIFF writer.
// Two contents bound the range: a flat matte-like image and a noisy photo-like one.
// With VITRELL_BENCH_SET naming a folder of class folders (bench/data/set, which whole_batch.sh
// builds), each class's images, cut out as vitrell-cli does, are encoded by the libpng + zlib 9
// reference and at both compressions: CPU of every thread, and bytes against the reference's.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baseline_png_encoder.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/codecs/png_encoder.hpp"
#include "engine/options.hpp"
#include "engine/processor.hpp"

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

// The cut-outs of one class folder's images, in name order.
std::vector<RgbaImage> class_images(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    const vitrell::Processor processor;
    std::vector<RgbaImage> images;
    for (const auto& file : files) images.push_back(processor.apply_mode(file, vitrell::ProcessOptions{}).rgba);
    return images;
}

size_t total_bytes(const std::vector<RgbaImage>& images, const std::function<size_t(const RgbaImage&)>& encode) {
    size_t total = 0;
    for (const RgbaImage& image : images) total += encode(image);
    return total;
}

size_t reference_bytes(const std::vector<RgbaImage>& images) {
    return total_bytes(images,
                       [](const RgbaImage& image) { return vitrell::bench::encode_png_baseline(image).size(); });
}

// One benchmark per class and encoder, registered from the set's folders before the runs start.
[[maybe_unused]] const bool class_benchmarks_registered = [] {
    const char* set = std::getenv("VITRELL_BENCH_SET");
    if (set == nullptr) return false;
    using Encoder = std::function<size_t(const RgbaImage&)>;
    const std::vector<std::pair<std::string, Encoder>> encoders = {
        {"zlib9", [](const RgbaImage& image) { return vitrell::bench::encode_png_baseline(image).size(); }},
        {"smallest", [](const RgbaImage& image) { return vitrell::encode_png(image).size(); }},
        {"fast",
         [](const RgbaImage& image) { return vitrell::encode_png(image, {}, vitrell::Compression::fast).size(); }},
    };
    std::vector<std::filesystem::path> classes;
    for (const auto& entry : std::filesystem::directory_iterator(set)) {
        if (entry.is_directory()) classes.push_back(entry.path());
    }
    std::sort(classes.begin(), classes.end());
    for (const std::filesystem::path& folder : classes) {
        // Loaded and measured against the reference once, by whichever of the class's runs comes first.
        auto images = std::make_shared<std::vector<RgbaImage>>();
        auto reference = std::make_shared<size_t>(0);
        for (const auto& [name, encode] : encoders) {
            benchmark::RegisterBenchmark(
                ("BM_EncodeClass/" + folder.filename().string() + "/" + name).c_str(),
                [=](benchmark::State& state) {
                    if (images->empty()) {
                        *images = class_images(folder);
                        *reference = reference_bytes(*images);
                    }
                    size_t bytes = 0;
                    for (auto _ : state) bytes = total_bytes(*images, encode);
                    state.counters["bytes"] = static_cast<double>(bytes);
                    state.counters["bytes/zlib9"] = static_cast<double>(bytes) / static_cast<double>(*reference);
                })
                ->MeasureProcessCPUTime()
                ->UseRealTime()
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    return true;
}();

}  // namespace
