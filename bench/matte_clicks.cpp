// How many clicks fix a bad result: for every scene of the truth set whose result is bad, a user
// who clicks the largest wrong region ("去除此处" on backdrop left, "保留此处" on object eaten)
// until the result is good, or gives up after MAX_CLICKS. Prints, per option set and part, how many
// bad results each number of clicks fixed, and the clicks each of them took.
//
//   vitrell-matte-clicks [--part tune|holdout] [--filter SUBSTR]...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// what a click there asks for; none when nothing is wrong.
std::optional<Click> largest_wrong_region(const RgbaImage& result, const RgbaImage& truth) {
    const uint32_t width = truth.width();
    const uint32_t height = truth.height();
    const auto wrong = [&](uint32_t x, uint32_t y) {
        return (truth.pixel(x, y)[3] >= HALF) != (result.pixel(x, y)[3] >= HALF);
    };
    std::vector<uint8_t> seen(size_t{width} * height, 0);
    std::vector<ImagePoint> best;
    std::vector<ImagePoint> region;
    std::vector<ImagePoint> stack;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (seen[size_t{y} * width + x] || !wrong(x, y)) continue;
            region.clear();
            stack = {{x, y}};
            seen[size_t{y} * width + x] = 1;
            while (!stack.empty()) {
                const ImagePoint p = stack.back();
                stack.pop_back();
                region.push_back(p);
                const auto visit = [&](uint32_t nx, uint32_t ny) {
                    uint8_t& mark = seen[size_t{ny} * width + nx];
                    if (mark || !wrong(nx, ny)) return;
                    mark = 1;
                    stack.push_back({nx, ny});
                };
                if (p.x > 0) visit(p.x - 1, p.y);
                if (p.x + 1 < width) visit(p.x + 1, p.y);
                if (p.y > 0) visit(p.x, p.y - 1);
                if (p.y + 1 < height) visit(p.x, p.y + 1);
            }
            if (region.size() > best.size()) best = region;
        }
    }
    if (best.empty()) return std::nullopt;
    double cx = 0, cy = 0;
    for (const ImagePoint p : best) cx += p.x, cy += p.y;
    cx /= double(best.size());
    cy /= double(best.size());
    const auto distance = [&](ImagePoint p) { return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy); };
    const ImagePoint centre = *std::ranges::min_element(best, {}, distance);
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
                    while (now.bad() && clicks < MAX_CLICKS) {
                        const std::optional<Click> click = largest_wrong_region(output, truth);
                        if (!click) break;
                        (click->keep ? options.marks.keep : options.marks.remove).push_back(click->point);
                        trail += click->keep ? " keep" : " remove";
                        ++clicks;
                        output = result();
                        now = errors(output, truth);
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
