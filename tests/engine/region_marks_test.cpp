// Regions the user clicked to remove or to keep: each grows from its point as the border fill grows,
// a removed one becomes background in every mode, a kept one survives every pass of the removal.

#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <string>
#include <vector>

#include "engine/image/orientation.hpp"
#include "engine/pixel_grid.hpp"
#include "engine/processor.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

constexpr Rgba8 WHITE{255, 255, 255, 255};
constexpr Rgba8 BLACK{0, 0, 0, 255};
constexpr Rgba8 PALE{235, 235, 235, 255};  // within 20 of white
constexpr Rgba8 GREY{215, 215, 215, 255};  // within 20 of PALE, not of white
const std::map<char, Rgba8> PALETTE = {{'W', WHITE}, {'K', BLACK}, {'A', PALE}, {'B', GREY}};

constexpr MatteRefinements NONE{};
constexpr MatteRefinements HOLES{.clear_holes = true};
constexpr MatteRefinements SOFT{.edges = EdgeMode::soft};
constexpr MatteRefinements UNEVEN{.uneven_background = true};
constexpr MatteRefinements ALL{.edges = EdgeMode::soft, .clear_holes = true, .uneven_background = true};
constexpr MatteRefinements AUTOMATIC{.automatic = true};

// An outlined document: a white page inside a black frame on a white backdrop.
const std::vector<std::string_view> DOCUMENT = {
    "WWWWWWWWWWWW",
    "WKKKKKKKKKKW",
    "WKWWWWWWWWKW",
    "WKWWWWWWWWKW",
    "WKWWWWWWWWKW",
    "WKWWWWWWWWKW",
    "WKKKKKKKKKKW",
    "WWWWWWWWWWWW",
};
constexpr ImagePoint ON_THE_PAGE{5, 3};
constexpr ImagePoint ON_THE_FRAME{1, 1};

ProcessedImage processed(const RgbaImage& image, ProcessOptions options, bool had_alpha = false) {
    return Processor(std::nullopt).apply_mode(LoadedImage{image.clone(), had_alpha, std::nullopt}, options);
}

ProcessOptions options_with(Mode mode, MatteRefinements refinements, RegionMarks marks) {
    ProcessOptions options;
    options.mode = mode;
    options.refinements = refinements;
    options.marks = std::move(marks);
    return options;
}

TEST(RegionMarks, OnAnOutlinedDocumentARemoveClickClearsThePageAndAKeepClickHoldsIt) {
    const std::vector<std::string> page_kept = {
        "............", ".##########.", ".##########.", ".##########.",
        ".##########.", ".##########.", ".##########.", "............",
    };
    const std::vector<std::string> page_cleared = {
        "............", ".##########.", ".#........#.", ".#........#.",
        ".#........#.", ".#........#.", ".##########.", "............",
    };
    const std::vector<std::string> all_cleared(8, "............");
    struct Case {
        const char* name;
        MatteRefinements refinements;
        RegionMarks marks;
        const std::vector<std::string>& expected;
    };
    const Case cases[] = {
        {"no mark: the page is enclosed, the border fill leaves it", NONE, {}, page_kept},
        {"a remove click on the page clears it", NONE, {.remove = {ON_THE_PAGE}}, page_cleared},
        {"enclosed-region clearing takes the page without a mark", HOLES, {}, page_cleared},
        {"a keep click holds the page against the clearing", HOLES, {.keep = {ON_THE_PAGE}}, page_kept},
        {"kept with soft edges and uneven handling too", ALL, {.keep = {ON_THE_PAGE}}, page_kept},
        {"keep wins where a remove click marks the same region", NONE,
         {.remove = {ON_THE_PAGE}, .keep = {{8, 4}}}, page_kept},
        {"a remove click on the frame clears the frame, whatever its colour", NONE,
         {.remove = {ON_THE_FRAME}}, {
             "............", "............", "..########..", "..########..",
             "..########..", "..########..", "............", "............",
         }},
        {"clicks on the page and the frame clear both", HOLES,
         {.remove = {ON_THE_FRAME, ON_THE_PAGE}}, all_cleared},
    };
    const RgbaImage document = image_from_rows(DOCUMENT, PALETTE);
    for (const Mode mode : {Mode::automatic, Mode::remove_white}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (mode == Mode::automatic ? ", automatic mode" : ", white mode"));
            const ProcessedImage result = processed(document, options_with(mode, c.refinements, c.marks));
            EXPECT_EQ(alpha_rows(result.rgba), c.expected);
            EXPECT_TRUE(same_rgb(result.rgba, document));
            EXPECT_EQ(result.marks_outside, 0u);
        }
    }
}

TEST(RegionMarks, AKeptRegionStaysAsTheSourceShowsItWhateverThePassesAsked) {
    struct Picture {
        const char* name;
        std::vector<std::string_view> rows;
        ImagePoint click;
        MatteRefinements taken_by;  // what takes the region (at (1, 1)) without the click
    };
    const Picture pictures[] = {
        // A pale ring (within the tolerance of the white backdrop) around a grey one: the border fill
        // takes the pale ring; a click on the grey ring grows over the pale one too (each lies
        // within the tolerance of the grey), not over the white (which does not).
        {"a pale ring the border fill takes",
         {"WWWWWWWWWW", "WAAAAAAAAW", "WABBBBBBAW", "WABWWWWBAW", "WABWWWWBAW", "WABBBBBBAW", "WAAAAAAAAW",
          "WWWWWWWWWW"},
         {2, 2}, NONE},
        // A mid-grey band between black and white, which soft edges take for a half-covered edge (on
        // an object large enough that soft edges read it: not mostly edge).
        {"a band soft edges make translucent",
         {"WWWWWWWWWWWWWWWWWWWW", "WMMMMMMMMMMMMMMMMMMW", "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW",
          "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW",
          "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW",
          "WMKKKKKKKKKKKKKKKKMW", "WMKKKKKKKKKKKKKKKKMW", "WMMMMMMMMMMMMMMMMMMW", "WWWWWWWWWWWWWWWWWWWW"},
         {1, 1}, SOFT},
    };
    std::map<char, Rgba8> palette = PALETTE;
    palette['M'] = {128, 128, 128, 255};
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const RgbaImage image = image_from_rows(picture.rows, palette);
        const ProcessedImage unmarked = processed(image, options_with(Mode::remove_white, picture.taken_by, {}));
        ASSERT_LT(pixel_at(unmarked.rgba, 1, 1).a, 255) << "without a click the region is not kept";

        const char clicked = picture.rows[picture.click.y][picture.click.x];
        const auto in_region = [&](uint32_t x, uint32_t y) {
            return picture.rows[y][x] == clicked || picture.rows[y][x] == picture.rows[1][1];
        };
        for (const MatteRefinements refinements : {NONE, SOFT, HOLES, UNEVEN, ALL, AUTOMATIC}) {
            for (const Mode mode : {Mode::automatic, Mode::remove_white, Mode::remove_custom_color}) {
                SCOPED_TRACE("edges " + std::to_string(int(refinements.edges)) + ", holes " +
                             std::to_string(refinements.clear_holes) + ", uneven " +
                             std::to_string(refinements.uneven_background) + ", automatic " +
                             std::to_string(refinements.automatic) + ", mode " + std::to_string(int(mode)));
                ProcessOptions options = options_with(mode, refinements, {.keep = {picture.click}});
                options.custom_color = {255, 255, 255};
                const ProcessedImage result = processed(image, options);
                for (uint32_t y = 0; y < image.height(); ++y) {
                    for (uint32_t x = 0; x < image.width(); ++x) {
                        if (in_region(x, y)) {
                            EXPECT_EQ(pixel_at(result.rgba, x, y), pixel_at(image, x, y)) << x << "," << y;
                        }
                    }
                }
                EXPECT_EQ(pixel_at(result.rgba, 0, 0).a, 0) << "the backdrop outside is still removed";
            }
        }
    }
}

// A page the border fill took through a gap in its outline is as white as the backdrop it joined: a
// keep click on it keeps the page, reached through passages wider than the gap, not the backdrop.
TEST(RegionMarks, AKeepClickOnAPageTakenThroughAGapKeepsThePageAlone) {
    const std::vector<std::string_view> open_document = {
        "WWWWWWWWWWWWWWWW", "WKKKKKKKKKKKKKKW", "WKWWWWWWWWWWWWKW", "WKWWWWWWWWWWWWKW",
        "WKWWWWWWWWWWWWKW", "WKWWWWWWWWWWWWWW", "WKWWWWWWWWWWWWKW", "WKWWWWWWWWWWWWKW",
        "WKWWWWWWWWWWWWKW", "WKKKKKKKKKKKKKKW", "WWWWWWWWWWWWWWWW",
    };
    const RgbaImage image = image_from_rows(open_document, PALETTE);
    const std::vector<std::string> page_kept = {
        "................", ".##############.", ".##############.", ".##############.",
        ".##############.", ".#############..", ".##############.", ".##############.",
        ".##############.", ".##############.", "................",
    };
    for (const Mode mode : {Mode::automatic, Mode::remove_white}) {
        for (const MatteRefinements refinements : {NONE, HOLES}) {
            SCOPED_TRACE(std::string(mode == Mode::automatic ? "automatic" : "white") + ", holes " +
                         std::to_string(refinements.clear_holes));
            const ProcessedImage unmarked = processed(image, options_with(mode, refinements, {}));
            ASSERT_EQ(pixel_at(unmarked.rgba, 7, 5).a, 0) << "without a click the fill takes the page";
            const ProcessedImage kept = processed(image, options_with(mode, refinements, {.keep = {{7, 5}}}));
            EXPECT_EQ(alpha_rows(kept.rgba), page_kept);
        }
    }
    // Where no passage separates the clicked colour from the border, the click keeps all of it.
    const RgbaImage blank = image_from_rows({"WWWWWW", "WWWWWW", "WWWWWW", "WWWWWW"}, PALETTE);
    const ProcessedImage all_kept = processed(blank, options_with(Mode::remove_white, NONE, {.keep = {{2, 2}}}));
    EXPECT_EQ(alpha_rows(all_kept.rgba), (std::vector<std::string>(4, "######")));
}

TEST(RegionMarks, WithoutABackgroundRemovalARemoveClickClearsItsRegionAndAKeepClickChangesNothing) {
    // Real transparency in the top row: the automatic mode keeps it, as keep_alpha does.
    RgbaImage image = image_from_rows(DOCUMENT, PALETTE);
    for (uint32_t x = 0; x < image.width(); ++x) set_pixel(image, x, 0, {255, 255, 255, 40});
    for (const Mode mode : {Mode::keep_alpha, Mode::automatic}) {
        SCOPED_TRACE(mode == Mode::keep_alpha ? "keep_alpha" : "automatic on real transparency");
        const ProcessedImage kept = processed(image, options_with(mode, NONE, {.keep = {ON_THE_PAGE}}), true);
        EXPECT_EQ(alpha_rows(kept.rgba), alpha_rows(image));
        EXPECT_EQ(pixel_at(kept.rgba, 4, 0), (Rgba8{255, 255, 255, 40})) << "a keep click forces nothing opaque";

        const ProcessedImage cleared = processed(image, options_with(mode, NONE, {.remove = {ON_THE_PAGE}}), true);
        const std::vector<std::string> expected = {
            "????????????", "############", "##........##", "##........##",
            "##........##", "##........##", "############", "############",
        };
        EXPECT_EQ(alpha_rows(cleared.rgba), expected);
        EXPECT_TRUE(same_rgb(cleared.rgba, image));
    }
}

TEST(RegionMarks, PointsOutsideTheImageAreCountedAndMarkNothing) {
    const RgbaImage document = image_from_rows(DOCUMENT, PALETTE);
    const RegionMarks outside{.remove = {{12, 0}, {0, 8}, {4'000'000'000u, 4'000'000'000u}}, .keep = {{3, 99}}};
    for (const Mode mode : {Mode::remove_white, Mode::keep_alpha}) {
        SCOPED_TRACE(int(mode));
        const ProcessedImage plain = processed(document, options_with(mode, NONE, {}));
        const ProcessedImage result = processed(document, options_with(mode, NONE, outside));
        EXPECT_EQ(result.marks_outside, 4u);
        EXPECT_EQ(alpha_rows(result.rgba), alpha_rows(plain.rgba));
    }
    // The points inside still count.
    RegionMarks mixed = outside;
    mixed.remove.push_back(ON_THE_PAGE);
    const ProcessedImage result = processed(document, options_with(Mode::remove_white, NONE, mixed));
    EXPECT_EQ(result.marks_outside, 4u);
    EXPECT_EQ(pixel_at(result.rgba, ON_THE_PAGE.x, ON_THE_PAGE.y).a, 0);
}

TEST(RegionMarks, MarksOnAnExifTurnedSourceLandOnTheUprightPixel) {
#if !defined(PNG_eXIf_SUPPORTED) && !defined(PNG_STORE_UNKNOWN_CHUNKS_SUPPORTED)
    GTEST_SKIP() << "this libpng reads no eXIf chunk";
#endif
    // Stored 12 x 8 and meant to be seen turned a quarter clockwise: 8 x 12 upright. (2, 6) upright
    // lies on the page; read as stored, it would lie on the frame.
    const RgbaImage stored = image_from_rows(DOCUMENT, PALETTE);
    const std::string png = make_png(stored);
    TempDir dir;
    const fs::path file = dir / "turned.png";
    write_file(file, std::string(png).insert(33, png_chunk("eXIf", exif_with_orientation(6, false))));

    const RgbaImage upright = oriented(stored.clone(), Orientation::turned_right);
    ASSERT_EQ(upright.width(), 8u);
    const ImagePoint click{2, 6};
    ASSERT_EQ(DOCUMENT[click.y][click.x], 'K') << "the stored frame would put the click on the frame";
    const ProcessOptions options = options_with(Mode::remove_white, NONE, {.remove = {click}});
    const ProcessedImage from_file = Processor(std::nullopt).apply_mode(file, options);
    const ProcessedImage from_upright = processed(upright, options);
    EXPECT_EQ(alpha_rows(from_file.rgba), alpha_rows(from_upright.rgba));
    EXPECT_EQ(pixel_at(from_file.rgba, click.x, click.y).a, 0);
    EXPECT_EQ(pixel_at(from_file.rgba, 1, 1).a, 255) << "the frame stays";
}

}  // namespace
}  // namespace vitrell::testing
