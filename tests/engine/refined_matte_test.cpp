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

// The share of pixel (x, y) that `inside` covers, from 8 x 8 samples.
float covered_share(uint32_t x, uint32_t y, const std::function<bool(double, double)>& inside) {
    constexpr int SAMPLES = 8;
    int hits = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) hits += inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES) ? 1 : 0;
    }
    return float(hits) / (SAMPLES * SAMPLES);
}

// Coverage of each pixel by `inside`.
Scene draw(uint32_t width, uint32_t height, const std::function<bool(double, double)>& inside,
           const std::function<Rgb(uint32_t, uint32_t)>& object_color, const std::function<Rgb(uint32_t, uint32_t)>& backdrop) {
    Scene scene{width, height, std::vector<float>(size_t{width} * height), std::vector<Rgb>(size_t{width} * height), backdrop};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            scene.coverage[size_t{y} * width + x] = covered_share(x, y, inside);
            scene.object[size_t{y} * width + x] = object_color(x, y);
        }
    }
    return scene;
}

// An opaque object drawn in two colours, `inner` where `inner_part` covers the pixel and `outer`
// elsewhere, their shared edge smoothed like the outer one.
std::function<Rgb(uint32_t, uint32_t)> two_tone(const std::function<bool(double, double)>& inner_part, Rgb inner, Rgb outer) {
    return [=](uint32_t x, uint32_t y) {
        const float a = covered_share(x, y, inner_part);
        const auto blend = [a](uint8_t i, uint8_t o) { return static_cast<uint8_t>(std::lround(a * i + (1 - a) * o)); };
        return Rgb{blend(inner.r, outer.r), blend(inner.g, outer.g), blend(inner.b, outer.b)};
    };
}

// Within `half_width` of one of the six arms of a star of radius `reach` around (cx, cy).
bool on_star_arm(double x, double y, double cx, double cy, double reach, double half_width) {
    constexpr double PI = 3.14159265358979;
    for (int arm = 0; arm < 3; ++arm) {
        const double angle = arm * PI / 3 + 0.2;
        const double along = (x - cx) * std::cos(angle) + (y - cy) * std::sin(angle);
        const double across = -(x - cx) * std::sin(angle) + (y - cy) * std::cos(angle);
        if (std::abs(along) <= reach && std::abs(across) <= half_width) return true;
    }
    return false;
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

// ---- No harm ----

// What a batch user would find ruined: of the truly opaque pixels, the share made see-through
// (alpha below 230), and of the backdrop's, the share left (alpha 128 or more).
struct Damage {
    double see_through = 0.0;
    double backdrop_left = 0.0;
};

Damage damage(const Scene& scene, const RgbaImage& result) {
    size_t opaque = 0, see_through = 0, backdrop = 0, left = 0;
    for (size_t i = 0; i < scene.coverage.size(); ++i) {
        const uint8_t a = result.data()[i * 4 + 3];
        if (scene.coverage[i] == 1.0f) opaque++, see_through += a < 230;
        if (scene.coverage[i] == 0.0f) backdrop++, left += a >= 128;
    }
    return {double(see_through) / double(opaque), double(left) / double(backdrop)};
}

uint8_t noise_level(uint32_t x, uint32_t y, int spread) {
    const uint32_t hash = (x * 73856093u) ^ (y * 19349663u);
    return static_cast<uint8_t>(int(hash % uint32_t(2 * spread + 1)) - spread + 128);
}

struct NoHarmCase {
    const char* name;
    Scene scene;
};

// A spot-lit studio backdrop 300 x 360: 255 in the middle, falling off to 200 in the corners, with
// grain.
constexpr uint32_t STUDIO_WIDTH = 300;
constexpr uint32_t STUDIO_HEIGHT = 360;

Rgb spot_lit(uint32_t x, uint32_t y) {
    const double dx = 2.0 * x / (STUDIO_WIDTH - 1) - 1;
    const double dy = 2.0 * y / (STUDIO_HEIGHT - 1) - 1;
    const double light = 255 - 55 * (dx * dx + dy * dy) / 2 + (int(noise_level(x, y, 2)) - 128);
    const auto level = static_cast<uint8_t>(std::clamp(light, 0.0, 255.0));
    return {level, level, level};
}

// A white card with a faint grey outline in the lit middle of the studio, where the backdrop is as
// light as the card's face: the card must not flow away through its outline.
Scene white_card_in_a_spot_light() {
    return draw(
        STUDIO_WIDTH, STUDIO_HEIGHT, [](double x, double y) { return x >= 70 && x < 230 && y >= 60 && y < 300; },
        [](uint32_t x, uint32_t y) {
            const bool outline = x < 72 || x > 227 || y < 62 || y > 297;
            return outline ? Rgb{230, 230, 230} : WHITE;
        },
        spot_lit);
}

std::vector<NoHarmCase> no_harm_cases() {
    const auto rounded_square = [](double size, double margin) {
        return [=](double x, double y) {
            const double dx = std::max({margin + 4 - x, x - (size - margin - 4), 0.0});
            const double dy = std::max({margin + 4 - y, y - (size - margin - 4), 0.0});
            return std::hypot(dx, dy) <= 4;
        };
    };
    return {
        // A 40 px icon: too few cells for a local estimate of the backdrop.
        {"SmallIconOnWhite",
         draw(40, 40, rounded_square(40, 8),
              [](uint32_t x, uint32_t y) {
                  const bool rim = x < 11 || x > 28 || y < 11 || y > 28;
                  return rim ? Rgb{40, 60, 90} : Rgb{180, 200, 230};
              },
              flat(WHITE))},
        // A bright disc inside a wide dark outline, on black: the outline is no edge fading in.
        {"DarkOutlineOnBlack",
         draw(80, 80, [](double x, double y) { return std::hypot(x - 40, y - 40) <= 26; },
              [](uint32_t x, uint32_t y) {
                  return std::hypot(x + 0.5 - 40, y + 0.5 - 40) > 21 ? Rgb{45, 45, 45} : Rgb{220, 190, 60};
              },
              flat({0, 0, 0}))},
        // A light, shaded fill that meets a noisy near-white backdrop without an outline.
        {"ShadedLightFillOnNoisyWhite",
         draw(96, 80, [](double x, double y) { return x >= 16 && x < 80 && y >= 14 && y < 66; },
              [](uint32_t, uint32_t y) {
                  const auto shade = static_cast<uint8_t>(225 - (y - 14));
                  return Rgb{shade, static_cast<uint8_t>(shade - 20), 140};
              },
              [](uint32_t x, uint32_t y) {
                  const uint8_t n = noise_level(x, y, 6);
                  return Rgb{uint8_t(n + 117), uint8_t(n + 117), uint8_t(n + 117)};
              })},
        {"WhiteCardInASpotLight", white_card_in_a_spot_light()},
        // A white, smoothly shaded object with no outline at all in the same light.
        {"ShadedWhiteObjectInASpotLight",
         draw(STUDIO_WIDTH, STUDIO_HEIGHT, [](double x, double y) { return std::hypot(x - 150, y - 180) <= 80; },
              [](uint32_t x, uint32_t) {
                  const auto shade = static_cast<uint8_t>(255 - std::abs(int(x) - 150) / 5);
                  return Rgb{shade, shade, shade};
              },
              spot_lit)},
        // Navy on a dark studio gradient: object and backdrop too close for un-mixing.
        {"NavyOnDarkGradient",
         draw(120, 120, [](double x, double y) { return std::hypot(x - 60, y - 62) <= 30; }, flat({20, 30, 80}),
              [](uint32_t x, uint32_t y) {
                  const double r = std::hypot(x - 60.0, y - 60.0) / 85.0;
                  const auto level = static_cast<uint8_t>(60 - 45 * r * r);
                  return Rgb{level, level, level};
              })},
        // A white star of thin arms inside a black outline, on black: the matte takes the outline
        // for background, and the arms' smoothed edge against it, though opaque, looks like a fade.
        {"OutlinedWhiteStarOnBlack",
         draw(64, 64, [](double x, double y) { return on_star_arm(x, y, 32, 32, 26, 3.4); },
              two_tone([](double x, double y) { return on_star_arm(x, y, 32, 32, 24, 1.7); }, WHITE, {0, 0, 0}),
              flat({0, 0, 0}))},
        // A 48 px page icon on white: the page, near white, goes with the background and leaves its
        // lines of print, each a smoothed stroke of the page's own colours.
        {"LinedPageIconOnWhite",
         draw(48, 48, [](double x, double y) { return x >= 9 && x < 39 && y >= 5 && y < 43; },
              two_tone(
                  [](double x, double y) {
                      const double line = std::fmod(y - 9.3, 5.0);
                      return x >= 13 && x < 35 && y >= 9.3 && y < 39 && line < 2.2;
                  },
                  {110, 110, 110}, {250, 250, 250}),
              flat(WHITE))},
    };
}

TEST(Refinements, NeverSeeThroughMoreOfTheObjectNorLeaveMoreBackdropThanTheHardMatte) {
    const MatteRefinements automatic{.automatic = true};
    const MatteRefinements soft_uneven{EdgeMode::soft, false, true};
    for (const NoHarmCase& c : no_harm_cases()) {
        const RgbaImage image = c.scene.composite();
        const Damage hard = damage(c.scene, removed(image, automatic_with({})));
        for (const MatteRefinements refinements : {SOFT, UNEVEN, soft_uneven, automatic}) {
            const Damage refined = damage(c.scene, removed(image, automatic_with(refinements)));
            EXPECT_LE(refined.see_through, hard.see_through + 0.01)
                << c.name << " soft " << (refinements.edges == EdgeMode::soft) << " uneven "
                << refinements.uneven_background << " auto " << refinements.automatic;
            EXPECT_LE(refined.backdrop_left, hard.backdrop_left + 0.01)
                << c.name << " soft " << (refinements.edges == EdgeMode::soft) << " uneven "
                << refinements.uneven_background << " auto " << refinements.automatic;
        }
    }
}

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

TEST(SoftEdges, LeaveAShadowThatFadesTooGentlyForAnyRingNoWorseThanTheHardMatte) {
    // A black shadow fading from 60 % to nothing over 12 pixels below a red bar: by colour alone as
    // much a light fill with shading as a shadow, so it is never made more see-through than it is.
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
    EXPECT_LE(scene.alpha_error(soft), scene.alpha_error(hard));
    for (uint32_t y = 12; y < 28; ++y) {
        for (uint32_t x = 12; x < 48; ++x) EXPECT_EQ(255, soft.pixel(x, y)[3]) << x << "," << y;
    }
}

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
    // A seal on grainy paper: a thin ring, and inside it a small square outline whose 5 x 5 counter
    // sits far from the outer background but behind a thin wall once the inside of the ring is
    // cleared. The paper's grain shows through both.
    const Scene scene = draw(
        100, 100,
        [](double x, double y) {
            const bool square = std::max(std::abs(x - 50), std::abs(y - 50)) <= 5.5;
            const bool counter = std::max(std::abs(x - 50), std::abs(y - 50)) <= 2.5;
            return in_ring(x, y, 50, 50, 40, 44) || (square && !counter);
        },
        flat({200, 30, 40}), [](uint32_t x, uint32_t y) {
            const auto level = static_cast<uint8_t>(noise_level(x, y, 3) + 107);
            return Rgb{level, level, uint8_t(level - 10)};
        });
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

TEST(EnclosedBackground, IsKeptOnAFlatBackdropWherePrintOrShadingMakeItTheObjectsOwn) {
    // Two dark frames on flat white, each around a white inside: one holds lines of print (a page),
    // one fades to grey towards its frame (a card's shading). Beside them an empty frame, whose
    // inside nothing tells from the backdrop: that one is cleared.
    const auto frame = [](double x, double y, double left) {
        const double dx = std::max(left - x, x - (left + 30));
        const double dy = std::max(10 - y, y - 50);
        return std::max(dx, dy) <= 0 && std::max(dx, dy) > -3;
    };
    const Scene scene = draw(
        130, 60,
        [&](double x, double y) {
            const bool print = x >= 18 && x < 32 && (int(y) % 8 == 0) && y > 16 && y < 46;
            const bool shading = x > 50 && x < 80 && y > 10 && y < 50 && std::min({x - 50, 80 - x, y - 10, 50 - y}) < 6;
            return frame(x, y, 10) || print || frame(x, y, 50) || shading || frame(x, y, 90);
        },
        [](uint32_t x, uint32_t y) {
            if (x > 52 && x < 78 && y > 12 && y < 48) {
                const double rim = std::min({double(x) - 50, 80.0 - x, double(y) - 10, 50.0 - y});
                const auto level = static_cast<uint8_t>(std::clamp(170 + 14 * rim, 170.0, 250.0));
                return Rgb{level, level, level};
            }
            return Rgb{30, 30, 30};
        },
        flat(WHITE));
    const Processor processor(std::nullopt);
    const ProcessedImage holes = processor.apply_mode(LoadedImage{scene.composite(), false, std::nullopt}, automatic_with(HOLES));
    EXPECT_EQ(1u, holes.cleared_holes);
    EXPECT_EQ(255, holes.rgba.pixel(25, 36)[3]) << "the page";
    EXPECT_EQ(255, holes.rgba.pixel(65, 30)[3]) << "the card";
    EXPECT_EQ(0, holes.rgba.pixel(105, 30)[3]) << "the empty frame";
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
    EXPECT_GT(hard_paper, 0.2);
    // Asked for, or chosen for this image by the automatic choice.
    for (const MatteRefinements refinements : {UNEVEN, MatteRefinements{.automatic = true}}) {
        const auto [uneven_paper, uneven_ink] = shares(removed(image, automatic_with(refinements)));
        EXPECT_LT(uneven_paper, 0.01) << refinements.automatic;
        EXPECT_LT(uneven_ink, 0.01) << refinements.automatic;
    }

    // Without the refinement the log suggests it; with it, nothing is said of the backdrop.
    const Processor processor(std::nullopt);
    const ProcessedImage plain = processor.apply_mode(LoadedImage{image.clone(), false, std::nullopt}, automatic_with({}));
    EXPECT_TRUE(plain.backdrop_drift_ignored);
    const ProcessedImage followed = processor.apply_mode(LoadedImage{image.clone(), false, std::nullopt}, automatic_with(UNEVEN));
    EXPECT_FALSE(followed.backdrop_drift_ignored);
    EXPECT_FALSE(followed.backdrop_uncertain);
}

TEST(UnevenBackground, FollowsASpotLightAroundAWhiteCard) {
    const Scene scene = white_card_in_a_spot_light();
    const RgbaImage image = scene.composite();
    EXPECT_GT(damage(scene, removed(image, automatic_with({}))).backdrop_left, 0.2);
    EXPECT_LT(damage(scene, removed(image, automatic_with(UNEVEN))).backdrop_left, 0.05);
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
    // The automatic choice leaves a full-bleed photo as the plain matte does.
    const ProcessedImage chosen =
        processor.apply_mode(LoadedImage{photo.clone(), false, std::nullopt}, automatic_with({.automatic = true}));
    EXPECT_EQ(chosen.refinements_applied, MatteRefinements{});
    EXPECT_TRUE(same_pixels(chosen.rgba, removed(photo, automatic_with({}))));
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
