/*
 * Drives run_batch and run_batch_again and checks the records they emit, the output names they
 * choose and what reaches the disk. Most tests of the control flow use fake steps: FakeEngine
 * throws or returns a prepared result by file name, `run` passes the steps to run_batch, and
 * CollectedRecords keeps the records for comparison. The tests named after the engine run a real
 * Processor on files in a temporary folder, some with its steps wrapped so that a stop or a folder
 * removal falls at a chosen moment. Tests whose outcome depends on timing make steps and record
 * callback wait for each other through promises, with a time limit. The output folder has to exist
 * before a run that really writes.
 */
#include "batch/run_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collected_records.hpp"
#include "engine/codecs/image_readers.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

// Steps whose outcome each test chooses per source name; records what was saved where. A source
// without a chosen result gives one opaque pixel.
struct FakeEngine {
    // Keyed by the source's file name without its folder, so two sources of the same name in
    // different folders would share an entry.
    std::map<std::string, std::function<void()>> fail_processing;
    std::map<std::string, std::function<ProcessedImage()>> results;
    // Keyed by the destination's file name, after the extension was changed and any number added:
    // a failure for source a.jpg written as PNG belongs under "a.png".
    std::map<std::string, std::function<void()>> fail_saving;
    // Holds only saves that went through: a hook that throws leaves the step before the push.
    // `saved_formats` grows in step with it, one entry for each path.
    std::vector<fs::path> saved;
    std::vector<OutputFormat> saved_formats;

    // Both steps capture `this`, so the FakeEngine must outlive the returned BatchSteps and must
    // not be moved while a run uses them.
    BatchSteps steps() {
        return {[this](const fs::path& source, const ProcessOptions&) {
                    if (auto it = fail_processing.find(path_to_utf8(source.filename()));
                        it != fail_processing.end()) {
                        // A hook does not have to throw. If it returns, processing goes on to the
                        // prepared result or the default pixel.
                        it->second();
                    }
                    if (auto it = results.find(path_to_utf8(source.filename())); it != results.end()) {
                        return it->second();
                    }
                    // The last member says no background removal ran, which keeps an opaque pixel
                    // from being reported as "nothing removed". Files a test does not care about
                    // therefore add no second log line.
                    return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
                },
                [this](const ProcessedImage&, const fs::path& destination, const ProcessOptions& options) {
                    if (auto it = fail_saving.find(path_to_utf8(destination.filename()));
                        it != fail_saving.end()) {
                        // When the hook returns normally the save counts as done, which lets a
                        // test fail the first write to a name and let a later one through.
                        it->second();
                    }
                    saved.push_back(destination);
                    saved_formats.push_back(options.output_format);
                }};
    }
};

CollectedRecords run(const BatchSteps& steps, const std::vector<fs::path>& files, const fs::path& out_dir,
                     const ProcessOptions& options = {}, std::stop_token stop = {}) {
    // Passed by reference below, so the run fills this object; a plain argument would be copied
    // into the callback and the one returned here would stay empty. The default `stop` token
    // belongs to no stop source and so can never ask for a stop.
    CollectedRecords collected;
    run_batch(steps, files_added_directly(files), out_dir, options, std::ref(collected), std::move(stop));
    return collected;
}

TEST(RunBatch, ReportsEachFileThenProgressAndGoesOnAfterAFailure) {
    FakeEngine engine;
    // The middle file fails, so the test sees both that the failure is reported and that the file
    // after it is still handled.
    engine.fail_processing["b.jpg"] = [] { throw std::runtime_error("图片已损坏"); };
    const CollectedRecords result =
        run(engine.steps(), {"/in/a.png", "/in/b.jpg", "/in/c.tif"}, path_from_utf8("/out/透明输出"));

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/3] 完成：a.png -> a.png",
                                                      "[2/3] 失败：b.jpg | 图片已损坏",
                                                      "[3/3] 完成：c.tif -> c.png"}));
    ASSERT_EQ(result.progress.size(), 3u);
    // Progress counts files handled, whether they succeeded or not: 1/3, 2/3 and 3/3 of the list,
    // with the failed b.jpg moving the bar like the others.
    EXPECT_NEAR(result.progress[0], 33.333, 0.01);
    EXPECT_NEAR(result.progress[1], 66.667, 0.01);
    EXPECT_DOUBLE_EQ(result.progress[2], 100.0);
    // One letter per record in order of arrival: c for the current file, l for a log line, p for
    // progress, d for the tally. Each file gives c, l, p, and the single d comes last.
    EXPECT_EQ(result.kinds, "clpclpclpd");
    EXPECT_EQ(result.current, (std::vector<std::string>{"1/3 a.png", "2/3 b.jpg", "3/3 c.tif"}));
    ASSERT_EQ(result.done.size(), 1u);
    EXPECT_EQ(result.done[0].ok, 2);
    EXPECT_EQ(result.done[0].failed, 1);
    EXPECT_EQ(result.done[0].total, 3);
    EXPECT_EQ(path_to_utf8(result.done[0].out_dir), testing::system_spelling("/out/透明输出"));
    // Two saves for three sources: b.jpg failed while being processed, so its save step was never
    // reached.
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{path_from_utf8("/out/透明输出/a.png").make_preferred(),
                                                   path_from_utf8("/out/透明输出/c.png").make_preferred()}));
    // Each line names its source as listed, and a done line the output it wrote.
    ASSERT_EQ(result.log.size(), 3u);
    EXPECT_EQ(path_to_utf8(result.log[0].source), "/in/a.png");
    EXPECT_EQ(path_to_utf8(result.log[0].written), path_to_utf8(engine.saved[0]));
    EXPECT_EQ(path_to_utf8(result.log[1].source), "/in/b.jpg");
    EXPECT_EQ(result.log[1].kind, LogKind::failed);
    // A failed file has no output, so its path is empty, while `source` is filled in for failures
    // too.
    EXPECT_EQ(path_to_utf8(result.log[1].written), "");
    EXPECT_EQ(path_to_utf8(result.log[2].written), path_to_utf8(engine.saved[1]));
}

TEST(RunBatch, CatchesAFailureAtEveryStepWithItsOwnReason) {
    FakeEngine engine;
    // std::bad_alloc gets a message of its own about memory, where an ordinary exception below is
    // logged with its what() text.
    engine.fail_processing["big.png"] = [] { throw std::bad_alloc(); };
    // An int is not derived from std::exception, so only a catch-all handler can turn it into a
    // log line. Without one it would end the run.
    engine.fail_processing["odd.png"] = [] { throw 42; };
    // This one gets through processing and fails in the save; the outcome must be the same kind of
    // log line and count as for the other two.
    engine.fail_saving["full.png"] = [] { throw std::runtime_error("No space left on device"); };
    const CollectedRecords result = run(engine.steps(), {"/in/big.png", "/in/odd.png", "/in/full.png"}, "/out");

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/3] 失败：big.png | 内存不足，无法处理该图片",
                                                      "[2/3] 失败：odd.png | 未知错误",
                                                      "[3/3] 失败：full.png | No space left on device"}));
    EXPECT_EQ(result.done.at(0).failed, 3);
    EXPECT_EQ(result.done.at(0).ok, 0);
}

TEST(RunBatch, TheFormatGivesTheExtensionAndReachesTheSave) {
    FakeEngine engine;
    ProcessOptions options;
    // The format decides the extension, and it has to arrive unchanged in the options of the save
    // step as well; otherwise a file named .tif could be written in another format.
    options.output_format = OutputFormat::tiff;
    const CollectedRecords result = run(engine.steps(), {"/in/a.png", "/in/b.tif"}, "/out", options);

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/2] 完成：a.png -> a.tif",
                                                      "[2/2] 完成：b.tif -> b.tif"}));
    // b.tif keeps its name without a number, since the source lies in /in and the output goes to
    // /out.
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{"/out/a.tif", "/out/b.tif"}));
    EXPECT_EQ(engine.saved_formats, (std::vector<OutputFormat>{OutputFormat::tiff, OutputFormat::tiff}));
}

TEST(RunBatch, SourcesWithTheSameStemGetNumberedNamesThatTheLogShows) {
    FakeEngine engine;
    // The three sources differ only in their folders, which the log lines leave out. The left side
    // of each line therefore reads 1.jpg three times, and the number on the right is what tells
    // the outputs apart.
    const CollectedRecords result =
        run(engine.steps(), {"/shop/A100/1.jpg", "/shop/A200/1.jpg", "/shop/A300/1.jpg"}, "/out");

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/3] 完成：1.jpg -> 1.png",
                                                      "[2/3] 完成：1.jpg -> 1 (2).png",
                                                      "[3/3] 完成：1.jpg -> 1 (3).png"}));
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{"/out/1.png", "/out/1 (2).png", "/out/1 (3).png"}));
    EXPECT_EQ(result.done.at(0).ok, 3);
}

TEST(RunBatch, ANameWhoseWriteFailedIsStillFree) {
    FakeEngine engine;
    bool disk_full = true;
    engine.fail_saving["a.png"] = [&disk_full] {
        // std::exchange returns the old value and stores false, so the first save to a.png throws
        // and the second passes. Both saves find this hook, because both go to the same
        // destination name.
        if (std::exchange(disk_full, false)) throw std::runtime_error("No space left on device");
    };
    const CollectedRecords result = run(engine.steps(), {"/in/a.png", "/in/sub/a.jpg"}, "/out");

    // A name is used up by a successful write, not by an attempt: a.jpg gets a.png and not "a
    // (2).png", as nothing was left under the first name.
    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/2] 失败：a.png | No space left on device",
                                                      "[2/2] 完成：a.jpg -> a.png"}));
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{"/out/a.png"}));
}

// Each case's result, written all the same, gets a second line under its own prefix; a result
// marked for review says so on that line and is counted in the tally.
TEST(RunBatch, PointsOutSuspiciousResultsOnASecondLine) {
    // One row, with a pixel per entry: {0, 255} is a two-pixel image of which half was removed.
    const auto with_alpha = [](std::vector<uint8_t> alphas) {
        RgbaImage image = testing::solid_rgba(static_cast<uint32_t>(alphas.size()), 1, {255, 255, 255});
        for (uint32_t x = 0; x < alphas.size(); ++x) image.pixel(x, 0)[3] = alphas[x];
        return image;
    };
    // As the processor leaves a result: its cut-out's transparency counted.
    const auto counted = [](ProcessedImage processed) {
        // The border count is left at its default. All pixels of a one-row image lie on its
        // border, so counting them could bring in the object_at_border sign, which these cases do
        // not expect.
        processed.cutout_transparency = count_transparent(processed.rgba);
        return processed;
    };
    const struct {
        const char* label;
        std::function<ProcessedImage()> result;
        std::string note;  // empty: no second line
        // Separate from the note: lost data or a dropped colour profile give a second line but
        // leave this false, while a suspicious cut-out sets it.
        bool review = false;  // marked for review
        // Cleared regions are stated on the done line from the first one on, whereas the second
        // line speaks of them only when there are several.
        std::string done_details = "";  // what the done line adds
    } cases[] = {
        {"removal left part", [&] { return counted(ProcessedImage{with_alpha({0, 255}), std::nullopt, true}); }, ""},
        {"removal ate everything", [&] { return counted(ProcessedImage{with_alpha({0, 0, 0}), std::nullopt, true}); },
         "结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值", true},
        {"transparent source kept", [&] { return counted(ProcessedImage{with_alpha({0}), std::nullopt, false}); },
         "结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值", true},
        {"removal found nothing", [&] { return counted(ProcessedImage{with_alpha({255, 255}), std::nullopt, true}); },
         "没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值", true},
        {"nothing to remove in keep mode", [&] { return counted(ProcessedImage{with_alpha({255}), std::nullopt, false}); }, ""},
        {"translucent but none cleared", [&] { return counted(ProcessedImage{with_alpha({128, 255}), std::nullopt, false}); }, ""},
        {"rows missing", [&] { return counted(ProcessedImage{with_alpha({0, 255}), Truncation{37, false}, true}); },
         "源文件数据不完整，只解码了一部分：缺少 37 行"},
        {"later scans missing", [&] { return counted(ProcessedImage{with_alpha({255}), Truncation{0, true}, false}); },
         "源文件数据不完整，只解码了一部分：渐进或隔行图像缺少后续数据，细节不全"},
        {"rows missing and nothing removed",
         [&] { return counted(ProcessedImage{with_alpha({255}), Truncation{3, false}, true}); },
         "源文件数据不完整，只解码了一部分：缺少 3 行；没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值",
         true},
        {"border without a clear backdrop",
         [&] {
             // Half the row is transparent, so neither "nothing removed" nor "almost all removed"
             // applies and the uncertain backdrop is the only thing to point out.
             return counted(ProcessedImage{.rgba = with_alpha({0, 255}), .truncation = std::nullopt,
                                   .background_removal_ran = true, .backdrop_uncertain = true});
         },
         "边框颜色不统一，可能没有可去除的背景", true},
        {"one cleared hole is no note, only said on the done line",
         [&] {
             return counted(ProcessedImage{.rgba = with_alpha({0, 255}), .truncation = std::nullopt,
                                   .background_removal_ran = true, .cleared_holes = 1});
         },
         "", false, "（已清除封闭区域 1 处）"},
        {"several cleared holes are said on the done line and pointed out",
         [&] {
             return counted(ProcessedImage{.rgba = with_alpha({0, 255}), .truncation = std::nullopt,
                                   .background_removal_ran = true, .cleared_holes = 4});
         },
         "已清除封闭区域 4 处，请确认没有去掉主体内部该保留的部分", true, "（已清除封闭区域 4 处）"},
        {"grey profile left out of an RGB output",
         [&] {
             // The profile was dropped because its colour space does not fit the output. That
             // concerns colour and not the cut-out, so the file gets a note without
             // `needs_review`.
             return counted(ProcessedImage{.rgba = with_alpha({0, 255}), .truncation = std::nullopt,
                                   .background_removal_ran = true,
                                   .metadata = {std::nullopt, {}, DroppedProfile::other_colour_space}});
         },
         "源文件的颜色配置文件（ICC）不是 RGB 的，与输出不符，结果中未保留"},
        {"rows missing and a profile too large to carry",
         [&] {
             // Two notes on one file share a single line, joined by "；", with the missing rows
             // ahead of the profile.
             return counted(ProcessedImage{.rgba = with_alpha({0, 255}), .truncation = Truncation{3, false},
                                   .background_removal_ran = true,
                                   .metadata = {std::nullopt, {}, DroppedProfile::unusable}});
         },
         "源文件数据不完整，只解码了一部分：缺少 3 行；源文件的颜色配置文件（ICC）已损坏或过大，结果中未保留"},
        {"rows missing, uncertain backdrop and nothing removed",
         [&] {
             // Fixes the order when three notes meet: what is wrong with the source comes first,
             // then the uncertain backdrop, then the outcome of the removal. `needs_review` is set
             // because of the last two.
             return counted(ProcessedImage{.rgba = with_alpha({255}), .truncation = Truncation{3, false},
                                   .background_removal_ran = true, .backdrop_uncertain = true});
         },
         "源文件数据不完整，只解码了一部分：缺少 3 行；边框颜色不统一，可能没有可去除的背景；"
         "没有去掉任何背景：图片边缘没有与底色相近的颜色，可换处理模式或调大阈值",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FakeEngine engine;
        // Only b.png gets the case's result. a.png falls back to the opaque default, so any second
        // line must belong to file 2.
        engine.results["b.png"] = c.result;
        const CollectedRecords result = run(engine.steps(), {"/in/a.png", "/in/b.png"}, "/out");
        std::vector<std::string> expected = {"[1/2] 完成：a.png -> a.png",
                                             "[2/2] 完成：b.png -> b.png" + c.done_details};
        std::string kinds = "clpclpd";
        if (!c.note.empty()) {
            expected.push_back("[2/2] 注意：" + c.note);
            // The extra l sits between the done line and that file's p, so the bar moves only
            // after everything about the file has been logged.
            kinds = "clpcllpd";
        }
        EXPECT_EQ(result.lines, expected);
        EXPECT_EQ(result.kinds, kinds);
        EXPECT_EQ(result.done.at(0).ok, 2) << "a suspicious result still counts as done";
        EXPECT_EQ(result.done.at(0).needs_review, c.review ? 1 : 0);
        // The last log record is the note where there is one and the done line otherwise; for an
        // expected true it is the note that carries the mark.
        EXPECT_EQ(result.log.back().needs_review, c.review);
    }
}

TEST(RunBatch, AFailedFileGetsNoNote) {
    FakeEngine engine;
    engine.results["a.png"] = [] {
        // The missing row alone would earn a second line had the file been saved, so the single
        // line expected below shows that the failure suppresses it.
        return ProcessedImage{testing::solid_rgba(1, 1, {0, 0, 0, 0}), Truncation{1, false}, true};
    };
    engine.fail_saving["a.png"] = [] { throw std::runtime_error("No space left on device"); };
    const CollectedRecords result = run(engine.steps(), {"/in/a.png"}, "/out");
    EXPECT_EQ(result.lines, std::vector<std::string>{"[1/1] 失败：a.png | No space left on device"});
}

// A stop asked for while a file is being handled lets that file finish and starts no other; the
// tally still arrives, counting against the whole list.
TEST(RunBatch, AStopIsHonouredBetweenFiles) {
    const struct {
        int stop_during;  // the file (from 1) whose processing asks for the stop; 0: before the run
        std::vector<std::string> lines;
        std::string kinds;
    } cases[] = {
        {0, {}, "d"},
        {1, {"[1/3] 完成：a.png -> a.png"}, "clpd"},
        {2, {"[1/3] 完成：a.png -> a.png", "[2/3] 完成：b.png -> b.png"}, "clpclpd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop_during);
        std::stop_source stop;
        // The token has already been stopped when the run starts, so not even the first file is
        // announced and the tally is the only record.
        if (c.stop_during == 0) stop.request_stop();
        int processed = 0;
        const BatchSteps steps{[&](const fs::path&, const ProcessOptions&) {
                                   // Asked from inside the step, so the stop arrives while that
                                   // file is being handled. These fake steps never look at it and
                                   // simply finish, unlike the engine's, which give up midway.
                                   if (++processed == c.stop_during) stop.request_stop();
                                   return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
                               },
                               [](const ProcessedImage&, const fs::path&, const ProcessOptions&) {}};
        const CollectedRecords result =
            run(steps, {"/in/a.png", "/in/b.png", "/in/c.png"}, "/out", ProcessOptions{}, stop.get_token());
        // Exact equality rules out two things: a file started after the stop, and a later file
        // whose processing had begun ahead of its turn.
        EXPECT_EQ(processed, c.stop_during);
        EXPECT_EQ(result.lines, c.lines);
        EXPECT_EQ(result.kinds, c.kinds);
        ASSERT_EQ(result.done.size(), 1u);
        // The file during which the stop came is counted as done. With a stop during file 2, ok is
        // 2 and the total still 3, which leaves one file not started.
        EXPECT_EQ(result.done[0].ok, c.stop_during);
        EXPECT_EQ(result.done[0].failed, 0);
        EXPECT_EQ(result.done[0].total, 3);
    }
}

TEST(RunBatch, AnEmptyRunStillEndsWithItsTally) {
    FakeEngine engine;
    const CollectedRecords result = run(engine.steps(), {}, "/out");
    // No progress record comes either, as there is no file to take a share of.
    EXPECT_EQ(result.kinds, "d");
    EXPECT_EQ(result.done.at(0).total, 0);
}

}  // namespace
}  // namespace vitrell::batch

namespace vitrell::batch {
namespace {

// The log lines of a run in keep-alpha mode.
std::vector<std::string> log_lines_of_run(const BatchSteps& steps, const std::vector<fs::path>& files,
                                          const fs::path& out_dir) {
    ProcessOptions options;
    // This mode does no background removal, so single-colour fixtures come out with their colours
    // intact and can be recognised in the outputs.
    options.mode = Mode::keep_alpha;
    std::vector<std::string> lines;
    run_batch(steps, files_added_directly(files), out_dir, options, [&](BatchRecord record) {
        // get_if gives null for the other kinds of record, which are dropped here.
        if (auto* log = std::get_if<LogRecord>(&record)) lines.push_back(log->text);
    });
    return lines;
}

// Makes the output folder first, as whoever starts a run does.
std::vector<std::string> run_with_engine(const std::vector<fs::path>& files, const fs::path& out_dir) {
    const Processor processor(std::nullopt);
    // Does nothing when the folder already exists, so tests can call this repeatedly on one folder
    // or pass the folder of the sources.
    fs::create_directories(out_dir);
    return log_lines_of_run(engine_steps(processor), files, out_dir);
}

TEST(RunBatchWithTheEngine, TwoSourcesWithOneStemKeepBothResults) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", testing::make_png(testing::solid_rgba(3, 2, {255, 0, 0})));
    testing::write_file(dir / "a.tif", testing::make_tiff(testing::solid_rgba(3, 2, {0, 0, 255})));
    // gone.png is never created, so the third file fails on being opened, after two good ones.
    const std::vector<std::string> lines = run_with_engine({dir / "a.png", dir / "a.tif", dir / "gone.png"}, dir / "out");

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[1/3] 完成：a.png -> a.png");
    EXPECT_EQ(lines[1], "[2/3] 完成：a.tif -> a (2).png");
    // rfind with position 0 can match only at the start, which makes this a prefix check. The
    // wording of the reason is left open, and the next line asks only that there is one.
    EXPECT_EQ(lines[2].rfind("[3/3] 失败：gone.png | ", 0), 0u) << lines[2];
    EXPECT_GT(lines[2].size(), std::string("[3/3] 失败：gone.png | ").size()) << "a reason is given";
    // One source is red and the other blue, so the colours show that each output holds its own
    // source and neither overwrote the other. (2, 1) is the last pixel of a 3×2 image.
    EXPECT_EQ(read_image_file(dir / "out/a.png").rgba.rgb_at(2, 1), (Rgb{255, 0, 0}));
    EXPECT_EQ(read_image_file(dir / "out/a (2).png").rgba.rgb_at(2, 1), (Rgb{0, 0, 255}));
}

// A file run again goes into its earlier output, which it replaces, and not into a new " (2)"
// name; the other outputs stay as they were.
TEST(RunBatchWithTheEngine, ARunAgainReplacesTheEarlierOutputUnderItsName) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", testing::make_png(testing::solid_rgba(3, 2, {255, 0, 0})));
    testing::write_file(dir / "a.tif", testing::make_tiff(testing::solid_rgba(3, 2, {0, 0, 255})));
    // The first run has to have set out a.png and "a (2).png", or the rerun below would have
    // nothing to replace.
    ASSERT_EQ(run_with_engine({dir / "a.png", dir / "a.tif"}, dir / "out").size(), 2u);
    // Mended: a red middle on green, which the automatic mode keeps.
    RgbaImage mended = testing::solid_rgba(5, 4, {0, 255, 0});
    // Size and content both differ from the first version, 5×4 instead of 3×2 and green instead of
    // blue, so a stale output cannot pass the checks below.
    testing::set_pixel(mended, 2, 2, {255, 0, 0});
    testing::write_file(dir / "a.tif", testing::make_tiff(mended));

    const Processor processor(std::nullopt);
    CollectedRecords again;
    const std::vector<fs::path> sources = {dir / "a.tif"};
    // One output for each source, in the same order: the rerun writes a.tif to this path and does
    // not choose a name, which from a.tif alone would be a.png.
    const std::vector<fs::path> outputs = {dir / "out/a (2).png"};
    // The default options apply here and not keep-alpha, so this run does remove the green
    // background; the red middle pixel must come out opaque.
    run_batch_again(engine_steps(processor), files_added_directly(sources), outputs, dir / "out", {}, std::ref(again));

    EXPECT_EQ(again.lines, (std::vector<std::string>{"[1/1] 完成：a.tif -> a (2).png"}));
    ASSERT_EQ(again.done.size(), 1u);
    EXPECT_EQ(again.done[0].ok, 1);
    const RgbaImage redone = read_image_file(dir / "out/a (2).png").rgba;
    EXPECT_EQ(redone.width(), 5u);
    EXPECT_EQ(testing::pixel_at(redone, 2, 2), (testing::Rgba8{255, 0, 0, 255}));
    // The other output of the first run is still red, so the rerun touched only the path it was
    // given.
    EXPECT_EQ(read_image_file(dir / "out/a.png").rgba.rgb_at(2, 1), (Rgb{255, 0, 0}));
    EXPECT_FALSE(fs::exists(dir / "out/a (3).png"));
}

// The folder is made once, when the run starts: removed after the first file was written, it fails
// the next file with the writer's reason and is not made again, and the run still ends.
// The file the report waits for tells each stage it enters, at the share of the run that stage
// starts at: each step below goes on only once its stage was put (bounded, so that a stage never
// told fails the test instead of hanging it).
TEST(RunBatch, TheFileTheReportWaitsForTellsEachStageItEnters) {
    // One promise per stage, fulfilled by the record callback and awaited by the steps. A promise
    // takes a value only once and throws on a second, so each of the three stages may be put just
    // once for file 2.
    std::promise<void> reading_told, removal_told, writing_told;
    const std::shared_future<void> reading = reading_told.get_future().share();
    const std::shared_future<void> removal = removal_told.get_future().share();
    const std::shared_future<void> writing = writing_told.get_future().share();
    const BatchSteps steps{[&](const fs::path& source, const ProcessOptions&) {
                               // Only big.jpg waits. small.png goes straight through, so that the
                               // report can move on to the second file.
                               if (source.filename() == "big.jpg") {
                                   (void)reading.wait_for(std::chrono::seconds(20));
                                   // The removal stage is announced by the step itself. These
                                   // steps make no such call for reading or writing, so those two
                                   // records must come from the run.
                                   enter_stage(FileStage::removing_background);
                                   (void)removal.wait_for(std::chrono::seconds(20));
                               }
                               return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
                           },
                           [&](const ProcessedImage&, const fs::path& destination, const ProcessOptions&) {
                               if (destination.filename() == "big.png") (void)writing.wait_for(std::chrono::seconds(20));
                           }};
    CollectedRecords collected;
    const std::vector<fs::path> files = {"/in/small.png", "/in/big.jpg"};
    run_batch(steps, files_added_directly(files), "/out", {}, [&](BatchRecord record) {
        // Only file 2 fulfils the promises: a stage of small.png would release the steps of
        // big.jpg too early and take the one value each promise can hold.
        if (const auto* stage = std::get_if<FileStageRecord>(&record); stage && stage->index == 2) {
            switch (stage->stage) {
                case FileStage::reading: reading_told.set_value(); break;
                case FileStage::removing_background: removal_told.set_value(); break;
                case FileStage::writing: writing_told.set_value(); break;
            }
        }
        // Comes last because `stage` points into `record`, which this line moves from.
        collected(std::move(record));
    });

    std::vector<FileStage> told;
    for (const FileStageRecord& stage : collected.stages) {
        if (stage.index != 2) continue;
        told.push_back(stage.stage);
        // One of two files is finished, so the bar stands at (1 + share) / 2. A stage starting
        // halfway through its file, for example, would be told at (1 + 0.5) / 2 = 75%.
        EXPECT_DOUBLE_EQ(stage.percent, (1 + stage_start(stage.stage)) / 2 * 100.0);
    }
    EXPECT_EQ(told, (std::vector<FileStage>{FileStage::reading, FileStage::removing_background, FileStage::writing}));
    EXPECT_EQ(collected.kinds, "clpclpd") << "the stages come besides the usual records";
    EXPECT_EQ(collected.lines.back(), "[2/2] 完成：big.jpg -> big.png");
    // Each stage starts later in the file than the one before.
    EXPECT_LT(stage_start(FileStage::reading), stage_start(FileStage::removing_background));
    EXPECT_LT(stage_start(FileStage::removing_background), stage_start(FileStage::writing));
    // Below 1, so the writing stage has a stretch of the bar left to move through while it reports
    // its own progress.
    EXPECT_LT(stage_start(FileStage::writing), 1.0);
}

// The writer tells how far it has come from whichever thread finished a unit (the PNG encoder's
// bands end on the pool's threads); the report passes it on as the bar's share within the file,
// rising, and in steps rather than for every unit, since every record wakes the window.
TEST(RunBatch, AFileBeingWrittenMovesTheBarWithinItselfInSteps) {
    // Far more units than the records allowed below, so passing on every unit would fail the test.
    constexpr uint64_t UNITS = 1000;
    std::promise<void> writing_told, nearly_done_told;
    const std::shared_future<void> writing = writing_told.get_future().share();
    const std::shared_future<void> nearly_done = nearly_done_told.get_future().share();
    const BatchSteps steps{[](const fs::path&, const ProcessOptions&) {
                               return ProcessedImage{testing::solid_rgba(1, 1, {7, 7, 7}), std::nullopt, false};
                           },
                           [&](const ProcessedImage&, const fs::path&, const ProcessOptions&) {
                               // Fetched inside the save step, while the run is listening for this
                               // file, and then handed to the other thread.
                               const WriteProgress progress = stage_progress(FileStage::writing);
                               // An ASSERT inside a lambda returns from that lambda only, so a
                               // missing listener ends this save with a recorded failure and the
                               // run itself goes on.
                               ASSERT_TRUE(static_cast<bool>(progress)) << "the run listens while the file is written";
                               (void)writing.wait_for(std::chrono::seconds(20));
                               // Progress is told from a thread other than the one that fetched
                               // the callback. It is joined before `progress` goes out of scope,
                               // and the save then stays open until a late record has been put;
                               // otherwise the file could end first.
                               std::thread([&] {
                                   for (uint64_t done = 1; done <= UNITS; ++done) progress(done, UNITS);
                               }).join();
                               (void)nearly_done.wait_for(std::chrono::seconds(20));
                           }};
    // With a single file the share of the file is the share of the run, so file_share × 100 is
    // directly the bar's percentage. 0.98 and not 1.0, because steps need not end exactly on the
    // last unit.
    const double nearly_done_percent = file_share(FileStage::writing, 0.98) * 100.0;
    CollectedRecords collected;
    bool nearly_done_set = false;
    const std::vector<fs::path> files = {"/in/big.jpg"};
    run_batch(steps, files_added_directly(files), "/out", {}, [&](BatchRecord record) {
        if (const auto* stage = std::get_if<FileStageRecord>(&record); stage && stage->stage == FileStage::writing) {
            // The record for entering the stage stands exactly at its start. The writer begins to
            // tell only after it, so that this record is the first one in `seen`.
            if (stage->percent == stage_start(FileStage::writing) * 100.0) writing_told.set_value();
            // Several records can lie at or above the threshold, and a second set_value would
            // throw, hence the flag.
            if (stage->percent >= nearly_done_percent && !nearly_done_set) {
                nearly_done_set = true;
                nearly_done_told.set_value();
            }
        }
        collected(std::move(record));
    });

    std::vector<double> seen;
    for (const FileStageRecord& stage : collected.stages) {
        if (stage.stage == FileStage::writing) seen.push_back(stage.percent);
    }
    // Also guards front() and back() below, which must not be called on an empty vector.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen.front(), stage_start(FileStage::writing) * 100.0);
    // is_sorted lets equal neighbours pass and adjacent_find looks for exactly those, so together
    // they demand a strict rise: a record that does not move the bar fails the test.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()) && std::adjacent_find(seen.begin(), seen.end()) == seen.end())
        << ::testing::PrintToString(seen);
    EXPECT_GE(seen.back(), nearly_done_percent);
    EXPECT_LE(seen.back(), 100.0);
    EXPECT_LE(seen.size(), 52u) << "a record per step of the file, not per unit";
    // Movement within the file comes as stage records; the progress record p still comes once,
    // after the file's log line.
    EXPECT_EQ(collected.kinds, "clpd");
    // Within a stage, the file's share moves between that stage's start and the next one's.
    EXPECT_DOUBLE_EQ(file_share(FileStage::reading, 1.0), stage_start(FileStage::removing_background));
    EXPECT_DOUBLE_EQ(file_share(FileStage::removing_background, 1.0), stage_start(FileStage::writing));
    // The last stage has no successor to end at, so it runs to the end of the file.
    EXPECT_DOUBLE_EQ(file_share(FileStage::writing, 1.0), 1.0);
}

TEST(RunBatchWithTheEngine, AFolderRemovedDuringTheRunFailsTheFilesSavedAfterwards) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", testing::make_png(testing::solid_rgba(3, 2, {255, 0, 0})));
    testing::write_file(dir / "b.png", testing::make_png(testing::solid_rgba(3, 2, {0, 0, 255})));
    const fs::path out_dir = dir / "out";
    fs::create_directory(out_dir);
    const Processor processor(std::nullopt);
    // Fulfilled once the folder is gone, and awaited by b.png before it is processed.
    std::promise<void> removing;
    const std::shared_future<void> removed = removing.get_future().share();
    BatchSteps steps = engine_steps(processor);
    // The capture copies the engine's own save before the assignment replaces it. Calling
    // steps.save from inside would make the wrapper call itself without end.
    steps.save = [&, save = steps.save](const ProcessedImage& processed, const fs::path& destination,
                                        const ProcessOptions& options) {
        save(processed, destination, options);
        if (destination.filename() == "a.png") {
            // The folder must be gone before the promise is fulfilled, or b.png could be released
            // early and still be written.
            fs::remove_all(out_dir);
            removing.set_value();
        }
    };
    // However the two files overlap, b is saved only once the folder is gone; bounded, so that a
    // run that never saves a fails the test instead of hanging it.
    steps.process = [&, process = steps.process](const fs::path& source, const ProcessOptions& options) {
        // Waiting before the processing is enough, as a file's save follows its processing.
        if (source.filename() == "b.png") removed.wait_for(std::chrono::seconds(20));
        return process(source, options);
    };

    // The reason names the destination that could not be written, followed by the system's own
    // words for a missing folder, which the helper supplies because they differ between platforms.
    EXPECT_EQ(log_lines_of_run(steps, {dir / "a.png", dir / "b.png"}, out_dir),
              (std::vector<std::string>{"[1/2] 完成：a.png -> a.png",
                                        "[2/2] 失败：b.png | " + path_to_utf8(out_dir / "b.png") + ": " +
                                            testing::missing_folder_text()}));
    EXPECT_FALSE(fs::exists(out_dir));
}

// A stop that reaches a file midway through the engine's steps: the file writes nothing (not even a
// temporary is left), gets no log line and counts as neither done nor failed.
TEST(RunBatchWithTheEngine, AFileStoppedMidwayWritesNothingAndIsNotCounted) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", testing::make_png(testing::pattern_rgba(300, 200)));
    const Processor processor(std::nullopt);
    enum class StopWhile { decoding, removing_the_background, saving };
    for (const StopWhile stage : {StopWhile::decoding, StopWhile::removing_the_background, StopWhile::saving}) {
        SCOPED_TRACE(static_cast<int>(stage));
        // A folder for each round, so that something left behind in one cannot make the emptiness
        // check of another fail.
        const fs::path out_dir = dir / ("out" + std::to_string(static_cast<int>(stage)));
        fs::create_directory(out_dir);
        std::stop_source stop;
        // The stop arrives once the step has begun, as a press of the button would.
        const BatchSteps steps{
            [&](const fs::path& source, const ProcessOptions& options) {
                // The file has been announced and its step is running, so the run can no longer
                // skip it. The steps are given no token: the stop has to be noticed inside the
                // processor's own calls.
                if (stage == StopWhile::decoding) stop.request_stop();
                LoadedImage loaded = processor.open_image(source);
                if (stage == StopWhile::removing_the_background) stop.request_stop();
                return processor.apply_mode(std::move(loaded), options);
            },
            [&](const ProcessedImage& processed, const fs::path& destination, const ProcessOptions& options) {
                // Unconditional, since only the saving round should get this far; in the other two
                // the file has been abandoned before its save.
                stop.request_stop();
                processor.save_image(processed, destination, options);
            }};
        const CollectedRecords result = run(steps, {dir / "a.png"}, out_dir, {}, stop.get_token());
        EXPECT_EQ(result.current, (std::vector<std::string>{"1/1 a.png"}));
        // The file was announced, then came neither a log line nor progress, and the tally closed
        // the run.
        EXPECT_EQ(result.kinds, "cd");
        ASSERT_EQ(result.done.size(), 1u);
        // handled() leaves the file out, and it has a count of its own instead. The line below
        // splits the total of 1 into 0 handled, 1 stopped midway and 0 not started.
        EXPECT_EQ(result.done[0].handled(), 0);
        EXPECT_EQ(result.done[0].stopped_midway, 1);
        EXPECT_EQ(result.done[0].total, 1);
        EXPECT_EQ(stopped_line(result.done[0]), "已停止：处理了 0 个，中途停止 1 个，其余 0 个未开始。");
        EXPECT_TRUE(fs::is_empty(out_dir));
    }
}

// Writing into the sources' own folder: a source's path is taken, so no source is replaced; a file
// an earlier run left is not, so running the batch again replaces its outputs.
TEST(RunBatchWithTheEngine, NeverReplacesItsOwnSourcesButReplacesAnEarlierRunsOutputs) {
    testing::TempDir dir;
    const std::string logo_png = testing::make_png(testing::solid_rgba(2, 2, {9, 9, 9}));
    testing::write_file(dir / "logo.png", logo_png);
    testing::write_file(dir / "logo.jpg", testing::make_jpeg(testing::solid_rgba(2, 2, {200, 200, 200})));
    // The JPEG comes first on purpose of the check: its natural output name is logo.png, the path
    // of a source whose turn is still to come, so the sources' paths have to be known before the
    // first write.
    const std::vector<fs::path> sources = {dir / "logo.jpg", dir / "logo.png"};

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // logo.png is a source and stays taken, so the JPEG gets (2); the PNG then finds its own
        // path and (2) both taken and gets (3). The second run must give the same names although
        // (2) and (3) now exist on disk.
        EXPECT_EQ(run_with_engine(sources, dir.path()),
                  (std::vector<std::string>{"[1/2] 完成：logo.jpg -> logo (2).png",
                                            "[2/2] 完成：logo.png -> logo (3).png"}));
        // Compared byte for byte, since a rewritten logo.png could still show the same picture.
        EXPECT_EQ(testing::read_file_bytes(dir / "logo.png"), logo_png);
    }
    // Two sources and two outputs after two runs: the second run replaced files and added none.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

}  // namespace
}  // namespace vitrell::batch
