// The preview's answer to a tolerance change, for photos of 1, 12 and 24 megapixels: the first view
// (the reduced result computed and both views drawn, as the window thread does it) against the
// full-size refine that follows from the background thread. Both views are as large as a preview
// window on a 1920 x 1080 screen gives them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "batch/preview_renderer.hpp"
#include "engine/codecs/image_writers.hpp"
#include "engine/view_render.hpp"
#include "platform/temp_folder.hpp"

namespace {

using namespace vitrell;

constexpr ImageSize VIEW{690, 780};

// A light, noisy studio background with a darker subject in the middle, like a product photo.
RgbaImage photo(uint32_t width, uint32_t height) {
    RgbaImage image(width, height);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            noise = noise * 1664525u + 1013904223u;
            const auto jitter = static_cast<uint8_t>(noise >> 29);
            const bool subject = x > width / 4 && x < width * 3 / 4 && y > height / 5 && y < height * 4 / 5;
            p[0] = static_cast<uint8_t>(subject ? 90 + jitter * 9 : 244 + jitter);
            p[1] = static_cast<uint8_t>(subject ? 60 + jitter * 5 : 245 + jitter);
            p[2] = static_cast<uint8_t>(subject ? 40 + jitter * 3 : 246 + jitter);
            p[3] = 255;
        }
    }
    return image;
}

struct PhotoFile {
    TempFolder folder{"vitrell-preview-bench"};
    std::filesystem::path path;
};

const std::filesystem::path& photo_file(int megapixels) {
    static std::map<int, std::unique_ptr<PhotoFile>> files;
    std::unique_ptr<PhotoFile>& file = files[megapixels];
    if (!file) {
        // 3:2 photos: 1224 x 816, 4243 x 2828, 6000 x 4000.
        const auto height = static_cast<uint32_t>(std::sqrt(megapixels * 1e6 / 1.5));
        const auto width = height * 3 / 2;
        file = std::make_unique<PhotoFile>();
        file->path = file->folder.path() / "photo.png";
        write_png({photo(width, height), file->path});
    }
    return file->path;
}

void settle(batch::PreviewRenderer& renderer) {
    while (renderer.busy()) {
        renderer.collect();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void draw_both(const batch::PreviewRenderer& renderer, RgbaImage& original_view, RgbaImage& result_view) {
    const ViewPlacement placement = fit_placement(renderer.full_size(), VIEW);
    render_view(*renderer.original(), renderer.full_size(), placement, original_view);
    render_view(*renderer.result(), renderer.full_size(), placement, result_view);
    benchmark::DoNotOptimize(result_view.data());
}

// With every refinement of the matte when `refined`.
ProcessOptions options_with(uint8_t tolerance, bool refined) {
    ProcessOptions options{.mode = Mode::automatic, .tolerance = Tolerance(tolerance)};
    if (refined) options.refinements = {EdgeMode::soft, true, true};
    return options;
}

// From a tolerance change to both views drawn: with the first result shown (reduced above the
// budget) when the second argument is 0, with the full-size result when it is 1; the third is 1
// for every refinement of the matte on.
void BM_PreviewRedraw(benchmark::State& state) {
    const bool full_size = state.range(1) == 1;
    const bool refined = state.range(2) == 1;
    const Processor processor(std::nullopt);
    batch::PreviewRenderer renderer(processor);
    renderer.open(photo_file(static_cast<int>(state.range(0))), options_with(20, refined));
    settle(renderer);
    RgbaImage original_view(VIEW.width, VIEW.height);
    RgbaImage result_view(VIEW.width, VIEW.height);
    uint8_t tolerance = 20;
    for (auto _ : state) {
        renderer.set_options(options_with(tolerance = static_cast<uint8_t>(tolerance == 20 ? 21 : 20), refined));
        if (full_size) settle(renderer);
        draw_both(renderer, original_view, result_view);
        if (!full_size) {
            state.PauseTiming();
            settle(renderer);  // each change starts from a quiet background
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PreviewRedraw)
    ->ArgNames({"megapixels", "full_size", "refined"})
    ->ArgsProduct({{1, 12, 24}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
