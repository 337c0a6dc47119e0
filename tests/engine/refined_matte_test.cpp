// The refinements of the background removal, judged against scenes whose true transparency is
// known: shapes drawn with exact coverage and composited over a backdrop.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "engine/matte/matte.hpp"
#include "engine/matte/refined_matte.hpp"
#include "engine/pixel_grid.hpp"
#include "engine/processor.hpp"
#include "support/pixel_comparison.hpp"

namespace vitrell {
namespace {

using testing::image_from_rows;
using testing::Rgba8;
using testing::same_pixels;

constexpr Rgb WHITE{255, 255, 255};
constexpr Tolerance DEFAULT{20};

// A foreground with its true coverage per pixel (0..1) and colour, and the backdrop under it.
struct Scene {
    uint32_t width;
    uint32_t height;
    std::vector<float> coverage;
    std::vector<Rgb> object;
    std::function<Rgb(uint32_t, uint32_t)> backdrop;

    // I = a F + (1 - a) B, rounded.
    [[nodiscard]] RgbaImage composite() const {
        RgbaImage image(width, height);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const size_t i = size_t{y} * width + x;
                const Rgb b = backdrop(x, y);
                const float a = coverage[i];
                uint8_t* p = image.pixel(x, y);
                p[0] = static_cast<uint8_t>(std::lround(a * object[i].r + (1 - a) * b.r));
                p[1] = static_cast<uint8_t>(std::lround(a * object[i].g + (1 - a) * b.g));
                p[2] = static_cast<uint8_t>(std::lround(a * object[i].b + (1 - a) * b.b));
                p[3] = 255;
            }
        }
        return image;
    }

    // Sum over pixels of |alpha - true coverage|, alpha in 0..1.
    [[nodiscard]] double alpha_error(const RgbaImage& result) const {
        double sum = 0.0;
        for (size_t i = 0; i < coverage.size(); ++i) sum += std::abs(result.data()[i * 4 + 3] / 255.0 - coverage[i]);
        return sum;
    }

    // Mean largest channel difference, over the pixels of the true edge, between the result and the
    // truth both composited over `page`.
    [[nodiscard]] double edge_error_over(const RgbaImage& result, Rgb page) const {
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = 0; i < coverage.size(); ++i) {
            if (coverage[i] <= 0.0f || coverage[i] >= 1.0f) continue;
            const uint8_t* p = result.data() + i * 4;
            const double a = p[3] / 255.0;
            const double t = coverage[i];
            const std::array<double, 3> out = {a * p[0] + (1 - a) * page.r, a * p[1] + (1 - a) * page.g, a * p[2] + (1 - a) * page.b};
            const std::array<double, 3> truth = {t * object[i].r + (1 - t) * page.r, t * object[i].g + (1 - t) * page.g,
                                                 t * object[i].b + (1 - t) * page.b};
            double largest = 0.0;
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(out[c] - truth[c]));
            sum += largest;
            ++count;
        }
        return count == 0 ? 0.0 : sum / double(count);
    }
};

// Coverage of each pixel by `inside`, from 8 x 8 samples per pixel.
Scene draw(uint32_t width, uint32_t height, const std::function<bool(double, double)>& inside,
           const std::function<Rgb(uint32_t, uint32_t)>& object_color, const std::function<Rgb(uint32_t, uint32_t)>& backdrop) {
    Scene scene{width, height, std::vector<float>(size_t{width} * height), std::vector<Rgb>(size_t{width} * height), backdrop};
    constexpr int SAMPLES = 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) hits += inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES) ? 1 : 0;
            }
            scene.coverage[size_t{y} * width + x] = float(hits) / (SAMPLES * SAMPLES);
            scene.object[size_t{y} * width + x] = object_color(x, y);
        }
    }
    return scene;
}

std::function<Rgb(uint32_t, uint32_t)> flat(Rgb color) {
    return [color](uint32_t, uint32_t) { return color; };
}

bool in_ring(double x, double y, double cx, double cy, double inner, double outer) {
    const double r = std::hypot(x - cx, y - cy);
    return r >= inner && r <= outer;
}

ProcessOptions automatic_with(MatteRefinements refinements) {
    ProcessOptions options;
    options.refinements = refinements;
    return options;
}

RgbaImage removed(const RgbaImage& image, const ProcessOptions& options) {
    const Processor processor(std::nullopt);
    return processor.apply_mode(LoadedImage{image.clone(), false, std::nullopt}, options).rgba;
}

constexpr MatteRefinements SOFT{EdgeMode::soft, false, false};
constexpr MatteRefinements HOLES{EdgeMode::hard, true, false};
constexpr MatteRefinements UNEVEN{EdgeMode::hard, false, true};

// ---- Soft edges ----

struct SoftEdgeCase {
    const char* name;
    Rgb object;
    Rgb backdrop;
};

class SoftEdgeTest : public ::testing::TestWithParam<SoftEdgeCase> {};

TEST_P(SoftEdgeTest, HalvesTheAlphaAndEdgeErrorOfTheHardMatteAndKeepsTheInside) {
    const SoftEdgeCase& c = GetParam();
    const Scene scene = draw(64, 64, [](double x, double y) { return std::hypot(x - 31.3, y - 32.6) <= 20.4; },
                             flat(c.object), flat(c.backdrop));
    const RgbaImage image = scene.composite();
    const RgbaImage hard = removed(image, automatic_with({}));
    const RgbaImage soft = removed(image, automatic_with(SOFT));

    EXPECT_LT(scene.alpha_error(soft), 0.5 * scene.alpha_error(hard));
    for (const Rgb page : {Rgb{255, 0, 255}, Rgb{128, 128, 128}, Rgb{20, 20, 20}}) {
        EXPECT_LT(scene.edge_error_over(soft, page), 0.5 * scene.edge_error_over(hard, page));
    }
    // Well inside and well outside, the hard result stands.
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const double r = std::hypot(x + 0.5 - 31.3, y + 0.5 - 32.6);
            if (r < 16 || r > 24) {
                EXPECT_EQ(0, std::memcmp(soft.pixel(x, y), hard.pixel(x, y), 4)) << x << "," << y;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Colors, SoftEdgeTest,
                         ::testing::Values(SoftEdgeCase{"RedOnWhite", {200, 30, 40}, WHITE},
                                           SoftEdgeCase{"GreyOnWhite", {128, 128, 128}, WHITE},
                                           SoftEdgeCase{"NavyOnGreen", {20, 30, 90}, {0, 177, 64}},
                                           SoftEdgeCase{"YellowOnBlack", {250, 220, 40}, {0, 0, 0}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SoftEdges, LeaveWhitePartsOfTheObjectOpaque) {
    // A white label inside a dark frame on white: within tolerance of the backdrop, but not
    // connected to it, so it is the object's.
    const Scene scene = draw(40, 40, [](double x, double y) { return x >= 6 && x < 34 && y >= 6 && y < 34; },
                             [](uint32_t x, uint32_t y) { return x >= 9 && x < 31 && y >= 9 && y < 31 ? WHITE : Rgb{30, 30, 30}; },
                             flat(WHITE));
    const RgbaImage soft = removed(scene.composite(), automatic_with(SOFT));
    for (uint32_t y = 9; y < 31; ++y) {
        for (uint32_t x = 9; x < 31; ++x) EXPECT_EQ(255, soft.pixel(x, y)[3]) << x << "," << y;
    }
}

TEST(SoftEdges, MakeASoftShadowTranslucent) {
    // A black shadow fading from 60 % to nothing over 12 pixels below a red bar.
    Scene scene = draw(60, 60, [](double x, double y) { return x >= 10 && x < 50 && y >= 10 && y < 30; },
                       flat({200, 30, 40}), flat(WHITE));
    for (uint32_t y = 30; y < 42; ++y) {
        for (uint32_t x = 10; x < 50; ++x) {
            scene.coverage[size_t{y} * 60 + x] = 0.6f * float(42 - y) / 12.0f;
            scene.object[size_t{y} * 60 + x] = {0, 0, 0};
        }
    }
    const RgbaImage image = scene.composite();
    const RgbaImage hard = removed(image, automatic_with({}));
    const RgbaImage soft = removed(image, automatic_with(SOFT));
    EXPECT_LT(scene.alpha_error(soft), 0.5 * scene.alpha_error(hard));
}

struct GlowCase {
    const char* name;
    Rgb backdrop;
};

class GlowTest : public ::testing::TestWithParam<GlowCase> {};

// A dark disc with a yellow glow fading out over 20 pixels: too gentle for any ring of the edge to
// differ from the next, so only the fading ramps can make it translucent.
TEST_P(GlowTest, FadesOutInsteadOfStayingAnOpaqueDisc) {
    Scene scene = draw(80, 80, [](double x, double y) { return std::hypot(x - 40, y - 40) <= 12; }, flat({20, 20, 60}),
                       flat(GetParam().backdrop));
    for (uint32_t y = 0; y < 80; ++y) {
        for (uint32_t x = 0; x < 80; ++x) {
            const size_t i = size_t{y} * 80 + x;
            const double r = std::hypot(x + 0.5 - 40, y + 0.5 - 40);
            if (scene.coverage[i] > 0.0f || r > 33) continue;
            scene.coverage[i] = float(0.8 * (33 - r) / 21);
            scene.object[i] = {255, 230, 0};
        }
    }
    const RgbaImage image = scene.composite();
    const RgbaImage hard = removed(image, automatic_with({}));
    const RgbaImage soft = removed(image, automatic_with(SOFT));
    EXPECT_LT(scene.alpha_error(soft), 0.5 * scene.alpha_error(hard));
    EXPECT_LT(scene.edge_error_over(soft, {32, 32, 32}), 0.5 * scene.edge_error_over(hard, {32, 32, 32}));
    EXPECT_EQ(255, soft.pixel(40, 40)[3]);
}

INSTANTIATE_TEST_SUITE_P(Backdrops, GlowTest,
                         ::testing::Values(GlowCase{"OnWhite", WHITE}, GlowCase{"OnBlack", {0, 0, 0}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SoftEdges, KeepAShadedObjectWithASharpEdgeOpaque) {
    // A dark red ball on black, shaded from its centre to a darker rim: its colour climbs gently
    // from the edge inward, like a glow's, but its edge is sharp and it borders on nothing else.
    const Scene scene = draw(
        64, 64, [](double x, double y) { return std::hypot(x - 32, y - 32) <= 24; },
        [](uint32_t x, uint32_t y) {
            const double r = std::hypot(x + 0.5 - 32, y + 0.5 - 32);
            return Rgb{static_cast<uint8_t>(std::clamp(200 - 5 * r, 40.0, 200.0)), 10, 10};
        },
        flat({0, 0, 0}));
    const RgbaImage soft = removed(scene.composite(), automatic_with(SOFT));
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            if (std::hypot(x + 0.5 - 32, y + 0.5 - 32) < 22) {
                EXPECT_EQ(255, soft.pixel(x, y)[3]) << x << "," << y;
            }
        }
    }
}

// ---- Background enclosed by the object ----

TEST(EnclosedBackground, IsClearedInsideRingsButNotAsAHighlightDeepInTheObject) {
    // A thin ring around white, and a thick dark disc with a small white highlight in its middle.
    const Scene scene = draw(
        120, 60,
        [](double x, double y) {
            const bool ring = in_ring(x, y, 30, 30, 14, 18);
            const bool disc = std::hypot(x - 88, y - 30) <= 24 && std::hypot(x - 88, y - 30) > 2.5;
            return ring || disc;
        },
        flat({20, 40, 160}), flat(WHITE));
    const Processor processor(std::nullopt);
    const ProcessedImage holes = processor.apply_mode(LoadedImage{scene.composite(), false, std::nullopt}, automatic_with(HOLES));
    const ProcessedImage hard = processor.apply_mode(LoadedImage{scene.composite(), false, std::nullopt}, automatic_with({}));

    EXPECT_EQ(1u, holes.cleared_holes);
    EXPECT_EQ(0u, hard.cleared_holes);
    EXPECT_EQ(255, hard.rgba.pixel(30, 30)[3]);
    EXPECT_EQ(0, holes.rgba.pixel(30, 30)[3]);
    EXPECT_EQ(255, holes.rgba.pixel(88, 30)[3]);
}

TEST(EnclosedBackground, IsFoundInsideBackgroundClearedBefore) {
    // A seal: a thin ring, and inside it a small square outline whose 5 x 5 counter sits far from
    // the outer background but behind a thin wall once the inside of the ring is cleared.
    const Scene scene = draw(
        100, 100,
        [](double x, double y) {
            const bool square = std::max(std::abs(x - 50), std::abs(y - 50)) <= 5.5;
            const bool counter = std::max(std::abs(x - 50), std::abs(y - 50)) <= 2.5;
            return in_ring(x, y, 50, 50, 40, 44) || (square && !counter);
        },
        flat({200, 30, 40}), flat(WHITE));
    const Processor processor(std::nullopt);
    const ProcessedImage holes = processor.apply_mode(LoadedImage{scene.composite(), false, std::nullopt}, automatic_with(HOLES));
    EXPECT_EQ(2u, holes.cleared_holes);
    EXPECT_EQ(0, holes.rgba.pixel(50, 50)[3]);
    EXPECT_EQ(0, holes.rgba.pixel(50, 30)[3]);
}

TEST(EnclosedBackground, ClearsOnlyWhatIsWithinToleranceAndOnlyAddsToTheHardMatte) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 3);
    const std::array<Rgb, 4> colors = {WHITE, Rgb{250, 250, 250}, Rgb{90, 10, 10}, Rgb{10, 90, 10}};
    for (int round = 0; round < 20; ++round) {
        RgbaImage image(23, 17);
        for (uint32_t y = 0; y < 17; ++y) {
            for (uint32_t x = 0; x < 23; ++x) {
                const Rgb c = colors[pick(random)];
                uint8_t* p = image.pixel(x, y);
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            }
        }
        ProcessOptions options = automatic_with(HOLES);
        options.mode = Mode::remove_white;
        const RgbaImage holes = removed(image, options);
        const RgbaImage hard = alpha_from_border_flood_fill(image.clone(), DEFAULT, WHITE);
        for (uint32_t y = 0; y < 17; ++y) {
            for (uint32_t x = 0; x < 23; ++x) {
                if (hard.pixel(x, y)[3] == 0) {
                    EXPECT_EQ(0, holes.pixel(x, y)[3]);
                }
                if (holes.pixel(x, y)[3] == 0) {
                    EXPECT_GE(image.pixel(x, y)[0], 235);
                }
                EXPECT_EQ(0, std::memcmp(image.pixel(x, y), holes.pixel(x, y), 3));
            }
        }
    }
}

// ---- Uneven backgrounds ----

TEST(UnevenBackground, ClearsPaperWithAFallOffAndKeepsTheInk) {
    // Off-white paper darkening by 70 levels towards the bottom right, with grain, and a grey-blue
    // pen stroke.
    std::mt19937 random(3);
    std::normal_distribution<float> grain(0.0f, 3.0f);
    std::vector<Rgb> paper(200 * 150);
    for (uint32_t y = 0; y < 150; ++y) {
        for (uint32_t x = 0; x < 200; ++x) {
            const float shade = 70.0f * (float(x) / 200.0f + float(y) / 150.0f) / 2.0f;
            const float n = grain(random);
            const auto level = [&](float base) { return static_cast<uint8_t>(std::clamp(base - shade + n, 0.0f, 255.0f)); };
            paper[size_t{y} * 200 + x] = {level(238), level(233), level(220)};
        }
    }
    const Scene scene = draw(
        200, 150, [](double x, double y) { return std::abs(y - 75 - 30 * std::sin(x / 18)) < 2.2 && x > 25 && x < 175; },
        flat({40, 50, 110}), [&](uint32_t x, uint32_t y) { return paper[size_t{y} * 200 + x]; });
    const RgbaImage image = scene.composite();

    const auto shares = [&](const RgbaImage& result) {
        size_t paper_left = 0, paper_count = 0, ink_eaten = 0, ink_count = 0;
        for (size_t i = 0; i < scene.coverage.size(); ++i) {
            const uint8_t a = result.data()[i * 4 + 3];
            if (scene.coverage[i] == 0.0f) paper_count++, paper_left += a >= 128;
            if (scene.coverage[i] == 1.0f) ink_count++, ink_eaten += a < 128;
        }
        return std::pair{double(paper_left) / double(paper_count), double(ink_eaten) / double(ink_count)};
    };
    const auto [hard_paper, hard_ink] = shares(removed(image, automatic_with({})));
    const auto [uneven_paper, uneven_ink] = shares(removed(image, automatic_with(UNEVEN)));
    EXPECT_GT(hard_paper, 0.2);
    EXPECT_LT(uneven_paper, 0.01);
    EXPECT_LT(uneven_ink, 0.01);
}

// ---- Backdrop check ----

TEST(BackdropCheck, WarnsWhenTheBorderShowsNoCommonColour) {
    const Processor processor(std::nullopt);
    RgbaImage photo(90, 60);
    for (uint32_t y = 0; y < 60; ++y) {
        for (uint32_t x = 0; x < 90; ++x) {
            uint8_t* p = photo.pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 2), p[1] = static_cast<uint8_t>(y * 3), p[2] = 90, p[3] = 255;
        }
    }
    const Scene logo = draw(90, 60, [](double x, double y) { return in_ring(x, y, 45, 30, 10, 20); }, flat({0, 0, 0}), flat(WHITE));
    for (const MatteRefinements refinements : {MatteRefinements{}, SOFT}) {
        EXPECT_TRUE(processor.apply_mode(LoadedImage{photo.clone(), false, std::nullopt}, automatic_with(refinements)).backdrop_uncertain);
        EXPECT_FALSE(processor.apply_mode(LoadedImage{logo.composite(), false, std::nullopt}, automatic_with(refinements)).backdrop_uncertain);
    }
}

// ---- What stays as it was ----

TEST(Refinements, LeaveKeptTransparencyAndTheKeepMode) {
    const RgbaImage source = testing::pattern_rgba(17, 13, true);
    const MatteRefinements all{EdgeMode::soft, true, true};
    for (const Mode mode : {Mode::automatic, Mode::keep_alpha}) {
        ProcessOptions options = automatic_with(all);
        options.mode = mode;
        const Processor processor(std::nullopt);
        const ProcessedImage result = processor.apply_mode(LoadedImage{source.clone(), true, std::nullopt}, options);
        EXPECT_TRUE(same_pixels(result.rgba, source));
        EXPECT_FALSE(result.background_removal_ran);
    }
}

}  // namespace
}  // namespace vitrell
