/*
 * Builds small cut-outs pixel by pixel and checks which signs result_signs reads off each one, and
 * the words the log gives them. `matte` paints the alpha, `counted` takes the transparency and
 * border counts and then sets the flags a case asks for, and the table pairs each such result with
 * its expected signs and texts. One loop holds result_signs, sign_text and result_notes to the
 * same row, so the three have to agree on the choice of signs and on their order. A separate test
 * covers how the two closing texts of a run speak of files with `needs_review`.
 */
#include "batch/result_flags.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch/batch_records.hpp"
#include "batch/result_notes.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "support/fixtures.hpp"

namespace vitrell::batch {
namespace {

// A white image whose alpha the function gives per pixel.
RgbaImage matte(uint32_t width, uint32_t height, const std::function<uint8_t(uint32_t, uint32_t)>& alpha) {
    // The colour stays white throughout, so a case differs from the next by its alpha and its
    // flags alone.
    RgbaImage image = testing::solid_rgba(width, height, {255, 255, 255});
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) image.pixel(x, y)[3] = alpha(x, y);
    }
    return image;
}

// A 20×20 cut-out whose object is the 8×8 square in its middle: a plain good result.
uint8_t square_in_middle(uint32_t x, uint32_t y) { return x >= 6 && x < 14 && y >= 6 && y < 14 ? 255 : 0; }

// As the processor leaves a result: its cut-out's transparency and border counted.
ProcessedImage counted(RgbaImage rgba, bool removal_ran, const std::function<void(ProcessedImage&)>& also = {}) {
    // With no truncation and default metadata, no note about incomplete data or a dropped profile
    // can mix with the signs.
    ProcessedImage processed{.rgba = std::move(rgba), .truncation = std::nullopt, .background_removal_ran = removal_ran};
    processed.cutout_transparency = count_transparent(processed.rgba);
    processed.cutout_border = count_border_kept(processed.rgba);
    // Runs after the counting, so it suits flags such as `cleared_holes`; an `also` that changed
    // pixels would leave both counts describing the old alpha.
    if (also) also(processed);
    return processed;
}

std::vector<std::string> texts_of(const std::vector<ResultSign>& signs, const ProcessedImage& processed) {
    std::vector<std::string> texts;
    // The processed image goes along with the sign because some texts carry numbers from it, such
    // as the 50% kept at the border or the 3 cleared regions.
    for (const ResultSign sign : signs) texts.push_back(sign_text(sign, processed));
    return texts;
}

// Each case: a small generated result, the signs it shows and their words in the log.
TEST(ResultFlags, SignsOfSmallResults) {
    // Half alpha is only held against a result whose edges were made soft; the same kind of alpha
    // without this setting is expected to show no sign.
    const auto soft = [](ProcessedImage& p) { p.refinements_applied.edges = EdgeMode::soft; };
    const struct {
        const char* label;
        // A function rather than a finished image, so each result is built inside the loop, under
        // its own label's trace.
        std::function<ProcessedImage()> result;
        std::vector<ResultSign> signs;
        std::vector<std::string> texts;
    } cases[] = {
        {"a square cut out of its backdrop", [] { return counted(matte(20, 20, square_in_middle), true); }, {}, {}},
        {"nothing removed", [] { return counted(matte(20, 20, [](uint32_t, uint32_t) { return uint8_t{255}; }), true); },
         {ResultSign::nothing_removed},
         {"没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值"}},
        {"one pixel of 400 removed",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) { return uint8_t(x + y == 0 ? 0 : 255); }), true); },
         {ResultSign::nothing_removed},
         {"几乎没有去掉背景（去掉的不到 1%）：可换处理模式或调大阈值"}},
        {"everything removed", [] { return counted(matte(20, 20, [](uint32_t, uint32_t) { return uint8_t{0}; }), true); },
         {ResultSign::almost_all_removed},
         {"结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值"}},
        {"one pixel of 400 kept",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) { return uint8_t(x == 9 && y == 9 ? 255 : 0); }), true); },
         {ResultSign::almost_all_removed},
         {"几乎整张图都被当作背景去掉了（剩下的不到 5%），请检查处理模式和阈值"}},
        {"an opaque source passed through", [] { return counted(matte(20, 20, [](uint32_t, uint32_t) { return uint8_t{255}; }), false); },
         {}, {}},
        {"a mostly transparent source passed through",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) { return uint8_t(x == 9 && y == 9 ? 255 : 0); }), false); },
         {}, {}},
        {"a wholly transparent source passed through",
         [] { return counted(matte(20, 20, [](uint32_t, uint32_t) { return uint8_t{0}; }), false); },
         {ResultSign::almost_all_removed},
         {"结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值"}},
        // The left half kept: 38 of the ring's 76 pixels.
        {"the object runs off the left edge", [] { return counted(matte(20, 20, [](uint32_t x, uint32_t) { return uint8_t(x < 10 ? 255 : 0); }), true); },
         {ResultSign::object_at_border},
         {"图片边缘有 50% 被保留：主体可能被画面边缘截断，或背景没有去干净"}},
        // 18 of the ring's 76 pixels: below a quarter.
        {"the object touches one edge along a short stretch",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) { return uint8_t(x < 15 && y < 4 ? 255 : 0); }), true); },
         {}, {}},
        {"no clear backdrop",
         [] { return counted(matte(20, 20, square_in_middle), true, [](ProcessedImage& p) { p.backdrop_uncertain = true; }); },
         {ResultSign::no_clear_backdrop}, {std::string(BACKDROP_UNCERTAIN_NOTE)}},
        {"a drift not followed",
         [] { return counted(matte(20, 20, square_in_middle), true, [](ProcessedImage& p) { p.backdrop_drift_ignored = true; }); },
         {ResultSign::backdrop_drift_ignored}, {std::string(BACKDROP_DRIFT_NOTE)}},
        {"enclosed regions cleared",
         [] { return counted(matte(20, 20, square_in_middle), true, [](ProcessedImage& p) { p.cleared_holes = 3; }); },
         {ResultSign::holes_cleared}, {"已清除封闭区域 3 处，请确认没有去掉主体内部该保留的部分"}},
        {"a single enclosed region cleared",
         [] { return counted(matte(20, 20, square_in_middle), true, [](ProcessedImage& p) { p.cleared_holes = 1; }); },
         {}, {}},
        // Half the square's 64 pixels at half alpha.
        {"soft edges left half the object see-through",
         [&] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) {
                                  // The square spans x from 6 to 13, so x < 10 picks 4 of its 8
                                  // columns: 4 × 8 = 32 of the 64 kept pixels are translucent, the
                                  // 50% in the text.
                                  return uint8_t(square_in_middle(x, y) == 0 ? 0 : x < 10 ? 128 : 255); }), true, soft); },
         {ResultSign::edge_translucent}, {"柔和边缘使保留部分的 50% 变为半透明，可改用硬边缘"}},
        // The 92-pixel rim of a 24×24 square at half alpha: a sixth of its 576 pixels.
        {"soft edges along the rim only",
         [&] { return counted(matte(30, 30, [](uint32_t x, uint32_t y) {
                                  const bool inside = x >= 3 && x < 27 && y >= 3 && y < 27;
                                  // True outside the square as well, for instance at (3, 0), which
                                  // is why `inside` has to be asked first below. Within the square
                                  // it leaves 4 × 24 - 4 = 92 pixels, 16% of the 576 and too few
                                  // for the sign.
                                  const bool rim = x == 3 || x == 26 || y == 3 || y == 26;
                                  return uint8_t(!inside ? 0 : rim ? 128 : 255); }), true, soft); },
         {}, {}},
        {"translucent without soft edges is the source's own",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t y) { return uint8_t(square_in_middle(x, y) / 2); }), true); },
         {}, {}},
        {"several signs in the log's order",
         [] { return counted(matte(20, 20, [](uint32_t x, uint32_t) { return uint8_t(x < 10 ? 255 : 0); }), true,
                             [](ProcessedImage& p) { p.backdrop_uncertain = true; p.cleared_holes = 2; }); },
         {ResultSign::no_clear_backdrop, ResultSign::object_at_border, ResultSign::holes_cleared},
         {std::string(BACKDROP_UNCERTAIN_NOTE), "图片边缘有 50% 被保留：主体可能被画面边缘截断，或背景没有去干净",
          "已清除封闭区域 2 处，请确认没有去掉主体内部该保留的部分"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ProcessedImage processed = c.result();
        const std::vector<ResultSign> signs = result_signs(processed);
        // Vector equality checks the order too: the last case sets its flags itself but gets its
        // border sign from the counts, and that sign must come between the other two.
        EXPECT_EQ(signs, c.signs);
        EXPECT_EQ(texts_of(signs, processed), c.texts);
        EXPECT_EQ(result_notes(processed), c.texts) << "every sign is said in the log's note, in its order";
    }
}

TEST(ResultFlags, TheTallyCountsFilesMarkedForReview) {
    // `ok` and `failed` add up to the total of 6. `warned` and `needs_review` are no further
    // files: they describe some of the six, so they stay outside that sum.
    DoneRecord done{.ok = 5, .failed = 1, .total = 6, .out_dir = {}, .warned = 1, .stopped_midway = 0, .needs_review = 2};
    EXPECT_EQ(done_summary_line(done), "处理结束：共 6 个，成功 5 个，失败 1 个，有警告 1 个，需检查 2 个。");
    EXPECT_EQ(done_status_text(done), "完成：成功 5，失败 1，需检查 2 个");
    // At zero the clause about files to check disappears from both texts instead of reading 0. The
    // warned clause stays in the summary, and the shorter status text leaves that count out either
    // way.
    done.needs_review = 0;
    EXPECT_EQ(done_summary_line(done), "处理结束：共 6 个，成功 5 个，失败 1 个，有警告 1 个。");
    EXPECT_EQ(done_status_text(done), "完成：成功 5，失败 1");
}

}  // namespace
}  // namespace vitrell::batch
