// How many clicks fix a bad result: for every scene of the truth set whose result is bad, a user
// who clicks the largest wrong region ("去除此处" on backdrop left, "保留此处" on object eaten),
// takes back ("撤销") a click that made the result worse and leaves that region alone from then on,
// until the result is good, or gives up after MAX_CLICKS clicks (those taken back count). Prints,
// per option set and part, how many bad results each number of clicks fixed, and the clicks each
// of them took.
//
//   vitrell-matte-clicks [--part tune|holdout] [--filter SUBSTR]...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/matte/plane_regions.hpp"
#include "engine/processor.hpp"
#include "matte_quality_scenes.hpp"
#include "matte_quality_truth.hpp"

namespace vitrell::matte_quality {
namespace {

constexpr int MAX_CLICKS = 5;
// Bad as the review flags count it: more than this share of the object eaten or see-through, or of
// the backdrop left.
constexpr double BAD_SHARE = 0.03;
constexpr uint8_t HALF = 128;

struct OptionSet {
    std::string_view name;
    ProcessOptions options;
};

const std::vector<OptionSet>& option_sets() {
    static const std::vector<OptionSet> sets = {
        {"auto", {}},
        {"auto+holes", {.refinements = {.clear_holes = true}}},
        {"auto+refine", {.refinements = {.automatic = true}}},
    };
    return sets;
}

struct Errors {
    double eaten = 0;  // of the object's pixels, those the result leaves below half opacity
    double left = 0;   // of the backdrop's pixels, those the result keeps at half opacity or more
    [[nodiscard]] bool bad() const { return eaten > BAD_SHARE || left > BAD_SHARE; }
    [[nodiscard]] double total() const { return eaten + left; }
};

Errors errors(const RgbaImage& result, const RgbaImage& truth) {
    size_t object = 0, backdrop = 0, eaten = 0, left = 0;
    for (uint32_t y = 0; y < truth.height(); ++y) {
        for (uint32_t x = 0; x < truth.width(); ++x) {
            const bool is_object = truth.pixel(x, y)[3] >= HALF;
            const bool kept = result.pixel(x, y)[3] >= HALF;
            (is_object ? object : backdrop) += 1;
            if (is_object && !kept) ++eaten;
            if (!is_object && kept) ++left;
        }
    }
    return {object ? double(eaten) / double(object) : 0.0, backdrop ? double(left) / double(backdrop) : 0.0};
}

struct Click {
    ImagePoint point;
    bool keep;
};

// The pixel of the largest 4-connected region of wrong pixels nearest the region's centre, and
// what a click there asks for; none when nothing is wrong. Regions holding a point of `left_alone`
// are passed over.
std::optional<Click> largest_wrong_region(const RgbaImage& result, const RgbaImage& truth,
                                          const std::vector<ImagePoint>& left_alone) {
    constexpr uint8_t RIGHT = 0, WRONG = 1, SEEN = 2;
    PixelPlane wrong(truth.width(), truth.height(), RIGHT);
    for (uint32_t y = 0; y < truth.height(); ++y) {
        for (uint32_t x = 0; x < truth.width(); ++x) {
            if ((truth.pixel(x, y)[3] >= HALF) != (result.pixel(x, y)[3] >= HALF)) wrong.at(x, y) = WRONG;
        }
    }
    std::vector<PixelRun> best;
    std::vector<PixelRun> region;
    const auto pixel_count = [](const std::vector<PixelRun>& runs) {
        size_t count = 0;
        for (const PixelRun& run : runs) count += run.x_end - run.x_begin;
        return count;
    };
    const auto holds = [](const std::vector<PixelRun>& runs, ImagePoint p) {
        return std::ranges::any_of(runs, [&](const PixelRun& run) { return run.y == p.y && p.x >= run.x_begin && p.x < run.x_end; });
    };
    for (uint32_t y = 0; y < truth.height(); ++y) {
        for (uint32_t x = 0; x < truth.width(); ++x) {
            if (wrong.at(x, y) != WRONG) continue;
            take_region(wrong, x, y, WRONG, SEEN, region);
            const bool given_up = std::ranges::any_of(left_alone, [&](ImagePoint p) { return holds(region, p); });
            if (!given_up && pixel_count(region) > pixel_count(best)) best = region;
        }
    }
    if (best.empty()) return std::nullopt;
    double cx = 0, cy = 0;
    size_t count = 0;
    for (const PixelRun& run : best) {
        for (uint32_t x = run.x_begin; x < run.x_end; ++x) cx += x, cy += run.y, ++count;
    }
    cx /= double(count);
    cy /= double(count);
    // The region's pixel nearest its centre.
    ImagePoint centre{};
    double nearest = std::numeric_limits<double>::max();
    for (const PixelRun& run : best) {
        for (uint32_t x = run.x_begin; x < run.x_end; ++x) {
            const double d = (x - cx) * (x - cx) + (run.y - cy) * (run.y - cy);
            if (d < nearest) nearest = d, centre = {x, run.y};
        }
    }
    return Click{centre, truth.pixel(centre.x, centre.y)[3] >= HALF};
}

struct Arguments {
    std::optional<TruthPart> part;
    std::vector<std::string> filters;
};

bool selected(const Arguments& arguments, const std::string& name) {
    return arguments.filters.empty() || std::ranges::any_of(arguments.filters, [&](const std::string& filter) {
               return name.find(filter) != std::string::npos;
           });
}

void run(const Arguments& arguments) {
    const std::vector<TruthImage> truth_set = load_truth_set(VITRELL_MATTE_TRUTH_DIR);
    const Processor processor(std::nullopt);
    for (const TruthPart part : TRUTH_PARTS) {
        if (arguments.part && *arguments.part != part) continue;
        for (const OptionSet& set : option_sets()) {
            std::array<int, MAX_CLICKS + 2> fixed_after{};  // by clicks taken; the last: not fixed
            std::string details;
            for (const Backdrop& backdrop : BACKDROPS) {
                if (backdrop.saved_as_jpeg) continue;
                for (const TruthImage& image : truth_set) {
                    const std::string scene_name = std::string(backdrop.name) + "/" + image.name;
                    if (image.part != part || image.kind != backdrop.carries || !selected(arguments, scene_name)) continue;
                    const RgbaImage scene = compose_scene(image, backdrop);
                    const RgbaImage truth = with_transparent_margin(image.foreground, SCENE_MARGIN);
                    ProcessOptions options = set.options;
                    const auto result = [&] {
                        return processor.apply_mode(LoadedImage{scene.clone(), false, std::nullopt}, options).rgba;
                    };
                    RgbaImage output = result();
                    const Errors before = errors(output, truth);
                    if (!before.bad()) continue;
                    int clicks = 0;
                    Errors now = before;
                    std::string trail;
                    std::vector<ImagePoint> left_alone;
                    while (now.bad() && clicks < MAX_CLICKS) {
                        const std::optional<Click> click = largest_wrong_region(output, truth, left_alone);
                        if (!click) break;
                        std::vector<ImagePoint>& marks = click->keep ? options.marks.keep : options.marks.remove;
                        marks.push_back(click->point);
                        ++clicks;
                        RgbaImage clicked = result();
                        const Errors after = errors(clicked, truth);
                        if (after.total() > now.total()) {
                            marks.pop_back();
                            left_alone.push_back(click->point);
                            trail += click->keep ? " (keep, undone)" : " (remove, undone)";
                            continue;
                        }
                        trail += click->keep ? " keep" : " remove";
                        output = std::move(clicked);
                        now = after;
                    }
                    ++fixed_after[now.bad() ? MAX_CLICKS + 1 : clicks];
                    char line[256];
                    std::snprintf(line, sizeof line, "| %s | %.1f / %.1f | %s | %.1f / %.1f |%s |\n", scene_name.c_str(),
                                  100 * before.eaten, 100 * before.left, now.bad() ? "not fixed" : std::to_string(clicks).c_str(),
                                  100 * now.eaten, 100 * now.left, trail.c_str());
                    details += line;
                }
            }
            std::printf("\n## %s, %s\n\n", std::string(part_name(part)).c_str(), std::string(set.name).c_str());
            std::printf("Bad results fixed after 1..%d clicks:", MAX_CLICKS);
            for (int clicks = 1; clicks <= MAX_CLICKS; ++clicks) std::printf(" %d", fixed_after[clicks]);
            std::printf("; not fixed: %d\n\n", fixed_after[MAX_CLICKS + 1]);
            std::printf("| scene | eaten / left %% before | clicks | eaten / left %% after | clicks made |\n|---|---|---|---|---|\n%s",
                        details.c_str());
        }
    }
}

}  // namespace
}  // namespace vitrell::matte_quality

int main(int argc, char** argv) {
    using namespace vitrell::matte_quality;
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--part" && i + 1 < argc) {
            arguments.part = parse_part(argv[++i]);
            if (!arguments.part) {
                std::fprintf(stderr, "--part takes tune or holdout\n");
                return 2;
            }
        } else if (argument == "--filter" && i + 1 < argc) {
            arguments.filters.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: vitrell-matte-clicks [--part tune|holdout] [--filter SUBSTR]...\n");
            return 2;
        }
    }
    try {
        run(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
