// The matte and the background estimate against one plain pass over the same RGBA buffer that
// reads every pixel and writes its alpha: the matte should cost a small multiple of that pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "engine/matte/background_estimate.hpp"
#include "engine/matte/matte.hpp"
#include "engine/matte/refined_matte.hpp"

namespace {

using vitrell::RgbaImage;
using vitrell::Rgb;

enum class Scene { flat, photo, speckled };

// Cheap deterministic noise; the benchmark needs texture, not statistical quality.
struct XorShift {
    uint32_t state = 2463534242u;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

uint8_t clamp_byte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// flat: a white background around a solid red ellipse.
// photo: a light grey-to-white gradient with grain around a dark, grainy ellipse with a soft edge;
// at the matte's tolerance the background is one region with a ragged rim around the object.
// speckled: the gradient starts darker, so over its left part the within-tolerance pixels are a
// maze of runs a few pixels long; a stress case for the fill, far rougher than a photo.
RgbaImage make_scene(Scene scene, uint32_t side) {
    RgbaImage image(side, side);
    XorShift noise;
    const double centre = side / 2.0;
    const double radius = side * 0.3;
    const double rim = side * 0.02;
    const int gradient_start = scene == Scene::speckled ? 215 : 232;
    for (uint32_t y = 0; y < side; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < side; ++x, p += 4) {
            const double dx = x - centre;
            const double dy = (y - centre) * 1.4;
            const double inside_by = radius - std::sqrt(dx * dx + dy * dy);  // > 0 inside the object
            if (scene == Scene::flat) {
                p[0] = 255;
                p[1] = inside_by > 0 ? 0 : 255;
                p[2] = inside_by > 0 ? 0 : 255;
            } else {
                const double background = gradient_start + (255.0 - gradient_start) * x / side;
                const double weight = std::clamp(inside_by / rim, 0.0, 1.0);  // soft edge
                const int base = static_cast<int>(background + (70 - background) * weight);
                const uint32_t n = noise.next();
                p[0] = clamp_byte(base + static_cast<int>(n & 31) - 16);
                p[1] = clamp_byte(base + static_cast<int>((n >> 5) & 31) - 16);
                p[2] = clamp_byte(base + static_cast<int>((n >> 10) & 31) - 16);
            }
            p[3] = 255;
        }
    }
    return image;
}

RgbaImage& scene_image(Scene scene, uint32_t side) {
    static std::map<std::pair<Scene, uint32_t>, RgbaImage> cache;
    auto [it, inserted] = cache.try_emplace({scene, side});
    if (inserted) it->second = make_scene(scene, side);
    return it->second;
}

uint32_t side_for_megapixels(int64_t megapixels) {
    return static_cast<uint32_t>(std::lround(std::sqrt(static_cast<double>(megapixels) * 1e6)));
}

void set_rate(benchmark::State& state, const RgbaImage& image) {
    const double megapixels = static_cast<double>(image.pixel_count()) / 1e6;
    state.counters["MP/s"] = benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline: read every pixel, write its alpha, in place.
void BM_SinglePass(benchmark::State& state) {
    RgbaImage& image = scene_image(Scene::photo, side_for_megapixels(state.range(0)));
    for (auto _ : state) {
        uint8_t* p = image.data();
        const size_t count = image.pixel_count();
        for (size_t i = 0; i < count; ++i) p[i * 4 + 3] = p[i * 4] > 127 ? 255 : 0;
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    set_rate(state, image);
}

template <Scene scene>
void BM_Matte(benchmark::State& state) {
    RgbaImage& image = scene_image(scene, side_for_megapixels(state.range(0)));
    for (auto _ : state) {
        // The matte ignores the alpha it is given, so the image can go round and round.
        image = vitrell::alpha_from_border_flood_fill(std::move(image), vitrell::Tolerance{40}, Rgb{255, 255, 255});
        benchmark::DoNotOptimize(image.data());
    }
    set_rate(state, image);
}

// The refinements on the photo scene, each alone and all together, against BM_Matte_Photo.
template <vitrell::MatteRefinements refinements>
void BM_RefinedMatte(benchmark::State& state) {
    RgbaImage& image = scene_image(Scene::photo, side_for_megapixels(state.range(0)));
    for (auto _ : state) {
        // Soft edges change the colours of a few edge pixels; the next round starts from them, which
        // is no cheaper a picture to matte.
        image = vitrell::refined_background_removal(std::move(image), vitrell::Tolerance{40}, Rgb{255, 255, 255},
                                                    refinements).image;
        benchmark::DoNotOptimize(image.data());
    }
    set_rate(state, image);
}

constexpr vitrell::MatteRefinements SOFT{vitrell::EdgeMode::soft, false, false};
constexpr vitrell::MatteRefinements HOLES{vitrell::EdgeMode::hard, true, false};
constexpr vitrell::MatteRefinements UNEVEN{vitrell::EdgeMode::hard, false, true};
constexpr vitrell::MatteRefinements ALL{vitrell::EdgeMode::soft, true, true};

void BM_GuessBackground(benchmark::State& state) {
    const RgbaImage& image = scene_image(Scene::photo, side_for_megapixels(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vitrell::dominant_border_color(image));
}

}  // namespace

BENCHMARK(BM_SinglePass)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Matte<Scene::flat>)->Name("BM_Matte_Flat")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Matte<Scene::photo>)->Name("BM_Matte_Photo")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Matte<Scene::speckled>)->Name("BM_Matte_Speckled")->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessBackground)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefinedMatte<SOFT>)->Name("BM_RefinedMatte_Soft")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefinedMatte<HOLES>)->Name("BM_RefinedMatte_Holes")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefinedMatte<UNEVEN>)->Name("BM_RefinedMatte_Uneven")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefinedMatte<ALL>)->Name("BM_RefinedMatte_All")->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
