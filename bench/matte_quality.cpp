// Scores background removal against the truth set in bench/matte_truth/: every truth foreground is
// laid over the backdrops of its kind, each scene goes through the engine with each option set,
// and the result's alpha and edge colours are compared with the truth. Prints markdown tables per
// part of the set and backdrop; --dump writes pictures of every result for looking at the edges.

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/processor.hpp"
#include "matte_quality_dump.hpp"
#include "matte_quality_flags.hpp"
#include "matte_quality_metrics.hpp"
#include "matte_quality_report.hpp"
#include "matte_quality_scenes.hpp"
#include "matte_quality_summary.hpp"
#include "matte_quality_truth.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vitrell;
using namespace vitrell::matte_quality;

// The name doubles as a key: score_backdrop finds a row's options again by it, and it goes into
// the dump file names, so two sets must not share one. The sets are filled in by position, so a
// new field belongs at the end, with a default.
struct OptionSet {
    std::string_view name;
    ProcessOptions options;
    std::optional<BackdropTone> only_on = std::nullopt;  // a fixed-colour mode, scored only where it makes sense
};

// The defaults (automatic mode, tolerance 20, hard edges) with one change.
template <typename Change>
ProcessOptions defaults_with(Change change) {
    // Each call starts from a fresh default object, so a change made for one set cannot leak into
    // the next.
    ProcessOptions options;
    change(options);
    return options;
}

// The first is the reference the CPU and harm columns compare with. One line per option set.
std::vector<OptionSet> option_sets() {
    // The order here is the order of the table rows. The first entry must stay without an only_on
    // tone: otherwise it would be dropped on some backdrops, and another set would silently become
    // the reference there.
    return {
        {"hard", ProcessOptions{}},
        {"soft", defaults_with([](ProcessOptions& o) { o.refinements.edges = EdgeMode::soft; })},
        {"holes", defaults_with([](ProcessOptions& o) { o.refinements.clear_holes = true; })},
        {"uneven", defaults_with([](ProcessOptions& o) { o.refinements.uneven_background = true; })},
        {"soft+holes+uneven", defaults_with([](ProcessOptions& o) { o.refinements = {EdgeMode::soft, true, true}; })},
        {"soft+uneven", defaults_with([](ProcessOptions& o) { o.refinements = {EdgeMode::soft, false, true}; })},
        {"refine auto", defaults_with([](ProcessOptions& o) { o.refinements.automatic = true; })},
        {"remove_white", defaults_with([](ProcessOptions& o) { o.mode = Mode::remove_white; }), BackdropTone::light},
        {"remove_black", defaults_with([](ProcessOptions& o) { o.mode = Mode::remove_black; }), BackdropTone::dark},
    };
}

struct Arguments {
    fs::path truth_folder = VITRELL_MATTE_TRUTH_DIR;
    std::optional<fs::path> dump_folder;
    std::vector<std::string> filters;  // a scene runs when "backdrop/image" contains any of them
    std::optional<TruthPart> part;     // none: both parts, each in its own tables
    int repeat = 1;                    // engine runs per scene and option set, for steadier CPU times
    bool per_image = false;
};

constexpr std::string_view USAGE =
    "usage: vitrell-matte-quality [--truth DIR] [--part tune|holdout] [--filter SUBSTR]... [--dump DIR] [--repeat N]\n"
    "                             [--per-image]\n"
    "  --part PART      score only the tune or only the holdout images (default: both, in separate tables)\n"
    "  --filter SUBSTR  run only scenes whose \"backdrop/image\" name contains SUBSTR (repeatable)\n"
    "  --dump DIR       write DIR/<backdrop>/<image>.<options>.png: scene, result, truth over dark and blue\n"
    "  --repeat N       run the engine N times per scene for the CPU column (metrics come from the first)\n"
    "  --per-image      also print a row per image and option set\n";

// Gives none for an unknown flag, a flag whose value is missing and a value that does not parse;
// main answers all of these with the usage text. A repeated flag overwrites its earlier value,
// except --filter, which collects. The argument after a value flag is taken as it is, so "--dump
// --per-image" names a folder "--per-image".
std::optional<Arguments> parse_arguments(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // A value flag in last place matches none of the branches below and ends in the final
        // else, so argv is never read past its end.
        const bool has_value = i + 1 < argc;
        if (flag == "--per-image") {
            arguments.per_image = true;
        } else if (flag == "--truth" && has_value) {
            arguments.truth_folder = argv[++i];
        } else if (flag == "--dump" && has_value) {
            arguments.dump_folder = fs::path(argv[++i]);
        } else if (flag == "--part" && has_value) {
            arguments.part = parse_part(argv[++i]);
            // An unknown name has to be refused here, because an empty part means both parts later
            // on.
            if (!arguments.part) return std::nullopt;
        } else if (flag == "--filter" && has_value) {
            arguments.filters.emplace_back(argv[++i]);
        } else if (flag == "--repeat" && has_value) {
            const std::string_view value = argv[++i];
            // The end check refuses trailing text: "3x" parses as 3 but stops at the x. "0" and
            // "-2" parse whole and fail the lower bound. At least one run is needed, since
            // run_engine takes its image from run 0.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), arguments.repeat);
            if (error != std::errc{} || end != value.data() + value.size() || arguments.repeat < 1) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return arguments;
}

// Whether the image goes over the backdrop in this run: its kind's backdrop, its part, the filters.
bool selected(const Arguments& arguments, const Backdrop& backdrop, const TruthImage& image) {
    if (image.kind != backdrop.carries || (arguments.part && image.part != *arguments.part)) return false;
    if (arguments.filters.empty()) return true;
    // The filter is matched against the joined name, so it can name a backdrop, an image, or a
    // piece spanning the slash that ties the two together.
    const std::string scene_name = std::string(backdrop.name) + "/" + image.name;
    for (const std::string& filter : arguments.filters) {
        if (scene_name.find(filter) != std::string::npos) return true;
    }
    return false;
}

// CPU time of every thread of the process, so an engine that works in parallel is counted whole.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into one number: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The engine's result on one scene, the signs it showed, and its CPU time over all repeats.
struct TimedResult {
    RgbaImage rgba;
    bool backdrop_uncertain = false;
    std::vector<batch::ResultSign> signs;
    double cpu_seconds = 0;
};

// Needs repeat to be 1 or more; with 0 the result would hold an empty image. The CPU time is a
// sum, not a mean, which does not disturb the comparison between option sets because all of them
// run equally often.
TimedResult run_engine(const Processor& processor, const RgbaImage& scene, const ProcessOptions& options, int repeat) {
    TimedResult result;
    for (int run = 0; run < repeat; ++run) {
        // The engine is handed an image it may consume, so every run gets its own copy and the
        // scene stays intact for later runs and option sets.
        LoadedImage loaded{scene.clone(), false, std::nullopt};  // cloned outside the clock
        const double start = process_cpu_seconds();
        ProcessedImage processed = processor.apply_mode(std::move(loaded), options);
        result.cpu_seconds += process_cpu_seconds() - start;
        if (run == 0) {
            // The signs are read from the whole processed result, so this comes before its pixels
            // are moved out.
            result.signs = batch::result_signs(processed);
            result.rgba = std::move(processed.rgba);
            result.backdrop_uncertain = processed.backdrop_uncertain;
        }
    }
    return result;
}

// Scores the part's selected images over the backdrop and prints its tables, if it has any; counts
// each result's signs into `flags`.
void score_backdrop(const Arguments& arguments, const Processor& processor, TruthPart part, const Backdrop& backdrop,
                    const std::vector<TruthImage>& truth_set, FlagTally& flags) {
    // These point into truth_set, which must outlive them and stay unchanged during the call.
    std::vector<const TruthImage*> images;
    for (const TruthImage& image : truth_set) {
        // The part is compared here as well because selected() accepts both parts when --part was
        // not given.
        if (image.part == part && selected(arguments, backdrop, image)) images.push_back(&image);
    }
    if (images.empty()) return;

    std::vector<OptionResults> rows;
    const std::vector<OptionSet> sets = option_sets();
    for (const OptionSet& set : sets) {
        // Sets limited to another tone get no row at all, so the number of rows can differ between
        // backdrops.
        if (!set.only_on || *set.only_on == backdrop.tone) rows.push_back({set.name, {}, 0});
    }
    std::vector<std::string> image_names;
    for (const TruthImage* image : images) {
        // Entry i here belongs to entry i of every row's per_image, so an image must not be
        // skipped for a single row further down.
        image_names.push_back(image->name);
        const RgbaImage scene = compose_scene(*image, backdrop);
        const RgbaImage truth = with_transparent_margin(image->foreground, SCENE_MARGIN);
        for (OptionResults& row : rows) {
            // The result is dereferenced unchecked: every row name was copied from this same list,
            // so the search succeeds.
            const OptionSet& set = *std::ranges::find(sets, row.option_name, &OptionSet::name);
            TimedResult result = run_engine(processor, scene, set.options, arguments.repeat);
            // A size mismatch ends the whole run through main's handler, and the tables of this
            // backdrop are not printed.
            if (result.rgba.width() != truth.width() || result.rgba.height() != truth.height()) {
                throw std::runtime_error("the engine changed the size of " + image->name);
            }
            MetricValues values = score_matte(truth, result.rgba);
            // The scorer sees only the two images, so the engine's own warning is added here. With
            // 100 or 0 per image a mean reads as a percentage: one warning in four images gives
            // 25.
            values[size_t(Metric::backdrop_warned)] = result.backdrop_uncertain ? 100.0 : 0.0;
            flags.add(result.signs, is_bad(values));
            row.per_image.push_back(values);
            row.cpu_seconds += result.cpu_seconds;
            if (arguments.dump_folder) {
                const fs::path file = *arguments.dump_folder / backdrop.name /
                                      (image->name + "." + std::string(row.option_name) + ".png");
                dump_comparison(file, scene, result.rgba, truth);
            }
        }
    }
    print_backdrop_tables(std::cout, part, backdrop, image_names, rows);
    if (arguments.per_image) print_per_image_table(std::cout, image_names, rows);
}

// "# tune: 21 images (17 clip art, 4 ink)"
void print_part_heading(TruthPart part, const std::vector<TruthImage>& truth_set) {
    // Counts the whole part, whatever the filters say, so a filtered run can score fewer images
    // than the heading states.
    size_t clipart = 0, ink = 0;
    for (const TruthImage& image : truth_set) {
        if (image.part != part) continue;
        // The conditional picks the counter itself, so the increment lands in it. Any kind other
        // than clip art counts as ink.
        ++(image.kind == TruthKind::clipart ? clipart : ink);
    }
    std::cout << "\n# " << part_name(part) << ": " << clipart + ink << " images (" << clipart << " clip art, " << ink
              << " ink)\n";
}

}  // namespace

// Exits with 0 after scoring, 1 when nothing matched or an exception was thrown, and 2 for bad
// arguments. Messages go to stderr, which keeps the markdown on stdout clean.
int main(int argc, char** argv) {
    const std::optional<Arguments> arguments = parse_arguments(argc, argv);
    if (!arguments) {
        std::cerr << USAGE;
        return 2;
    }
    try {
        const std::vector<TruthImage> truth_set = load_truth_set(arguments->truth_folder);
        // One processor serves all scenes and is built before any clock starts, so its
        // construction is not charged to an option set.
        const Processor processor(std::nullopt);
        // The int{} around the alpha limits makes them print as numbers; a byte-sized value would
        // come out as a character.
        std::cout << "# Matte quality against " << truth_set.size() << " truth images\n\n"
                  << "Per part (tune: images a change may be developed against; holdout: never tuned on) and backdrop. "
                     "SAD: Σ|α_out − α_true| per image in thousands (α in [0, 1]); MSE ×10³. Edge Δ: mean |channel "
                     "difference| within "
                  << EDGE_REACH << " px of the true edge, result and truth both laid over the colour; fringe: share of "
                  << "those pixels off by more than " << FRINGE_LEVEL << " over magenta or grey. Eaten: α_true = 255 but "
                  << "α_out < " << int{EATEN_BELOW} << "; translucent: α_true = 255 but α_out < " << int{TRANSLUCENT_BELOW}
                  << ". Left over: α_true = 0 but α_out ≥ 128. CPU: the engine's process CPU time relative to the "
                     "first row's on the same scenes. Harmed: images where the option set's eaten, translucent or "
                     "left-over share is more than "
                  << HARM_MARGIN << " point above the first row's on the same image; largest harm: the largest such "
                  << "excess. Worst image: the largest value of each metric and its image.\n";
        bool any_scene = false;
        for (TruthPart part : TRUTH_PARTS) {
            // Asks the same question as score_backdrop, but ahead of it, so that a part without
            // any scene prints neither a heading nor a flag table.
            const bool part_selected = std::ranges::any_of(truth_set, [&](const TruthImage& image) {
                return image.part == part && std::ranges::any_of(BACKDROPS, [&](const Backdrop& backdrop) {
                           return selected(*arguments, backdrop, image);
                       });
            });
            if (!part_selected) continue;
            any_scene = true;
            print_part_heading(part, truth_set);
            // A new tally for each part keeps tune and holdout apart; within a part it adds up
            // over all backdrops and option sets and is printed once they are done.
            FlagTally flags;
            for (const Backdrop& backdrop : BACKDROPS) {
                score_backdrop(*arguments, processor, part, backdrop, truth_set, flags);
            }
            flags.print(std::cout, part);
        }
        // The explanatory text is already on stdout by now; the exit status tells a script that no
        // scores follow it.
        if (!any_scene) {
            std::cerr << "no scene matches the filters\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "vitrell-matte-quality: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
