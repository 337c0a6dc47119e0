// Checks before a run, starting it, and what the window shows while the worker reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/codecs/image_readers.hpp"
#include "engine/matte/alpha_coverage.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "recording_steps.hpp"
#include "settings/app_config.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"
#include "ui/app_title.hpp"
#include "ui/look_colours.hpp"
#include "ui/preview_window.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

class RunControlTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
    fs::path make_file(const std::string& relative, std::string_view bytes = "not an image") {
        write_file(temp.path() / path_from_utf8(relative), bytes);
        return fs::canonical(temp.path() / path_from_utf8(relative));
    }
    void add(const std::vector<fs::path>& files) {
        answer_open_files(files);
        press(ADD_FILES_BUTTON);
    }
    std::ptrdiff_t count_lines(const std::string& line) {
        const std::vector<std::string> lines = log_lines();
        return std::count(lines.begin(), lines.end(), line);
    }
    // Records every value the progress bar's variable takes, in order.
    void record_progress() {
        interp().call({"set", "::progress_seen", ""});
        interp().call({"trace", "add", "variable", option_of(PROGRESS_BAR, "-variable"), "write",
                       "apply {{name1 name2 op} {lappend ::progress_seen [set $name1]}}"});
    }
    std::vector<double> progress_seen() {
        std::vector<double> values;
        for (const tcl::TclObj& value : interp().call({"set", "::progress_seen"}).elements()) {
            values.push_back(std::stod(value.text()));
        }
        return values;
    }
    // A window whose runs go through `record` instead of the engine.
    void reopen_recording(const std::shared_ptr<RecordingSteps>& record) {
        ui::AppEnvironment environment = test_environment();
        environment.run_steps = steps_of(record);
        restart_in(std::move(environment));
    }
    // The log lines from the run's start line on, but for the settings line right after it, which
    // RunStatesItsSettingsRightAfterItsStart checks.
    std::vector<std::string> run_lines() {
        const std::vector<std::string> lines = log_lines();
        const auto start = std::find(lines.rbegin(), lines.rend(), "开始处理。");
        std::vector<std::string> run(start.base() - 1, lines.end());
        if (run.size() < 2 || !run[1].starts_with("本次设置：")) {
            ADD_FAILURE() << "no settings line after the start line";
            return run;
        }
        run.erase(run.begin() + 1);
        return run;
    }

    TempDir temp;
};

TEST_F(RunControlTest, ChecksWarnInTheirOrderAndNothingStarts) {
    const fs::path image = make_file("a.png");
    struct Case {
        bool with_files;
        std::string output_dir;
        std::string mode;
        std::string colour;
        std::string threshold;
        std::string warning_prefix;
        std::string warning_detail;  // a text the warning must also hold
    };
    const std::string good_dir = path_to_utf8(temp.path() / "out");
    const std::vector<Case> cases = {
        {false, "", "自动（优先保留原透明）", "#GG", "", "请先添加要处理的图片。", ""},
        {true, "  \t", "自动（优先保留原透明）", "#GG", "", "请先确认输出目录。", ""},
        {true, good_dir, "去白底", "#FFF", "", "指定底色格式不正确：颜色格式应为 6 位十六进制，例如 #FFFFFF", ""},
        {true, good_dir, "去白底", "#GGHHII", "20", "指定底色格式不正确：", "GGHHII"},
        {true, good_dir, "自动（优先保留原透明）", "#FFFFFF", "", "阈值必须是整数。", ""},
        {true, good_dir, "去黑底", "#000000", "abc", "阈值必须是整数。", ""},
        {true, good_dir, "去黑底", "#000000", "1e", "阈值必须是整数。", ""},
        // A label left by a hand-edited settings file names no mode.
        {true, good_dir, "旧模式", "#000000", "20", "未知的处理模式：旧模式", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning_prefix + " / colour " + c.colour + " / threshold " + c.threshold);
        press(CLEAR_BUTTON);
        if (c.with_files) add({image});
        set_shown(OUTPUT_FIELD, c.output_dir);
        set_shown(MODE_LIST, c.mode);
        set_shown(COLOR_ENTRY, c.colour);
        set_shown(THRESHOLD_FIELD, c.threshold);
        const size_t calls_before = dialog_calls().size();

        press(START_BUTTON);

        const std::vector<DialogCall> calls = dialog_calls();
        ASSERT_EQ(calls.size(), calls_before + 1);
        const DialogCall& box = calls.back();
        EXPECT_EQ(box.command, "tk_messageBox");
        EXPECT_EQ(box.option("-icon"), "warning");
        EXPECT_EQ(box.option("-title"), std::string(APP_TITLE));
        EXPECT_EQ(box.option("-type"), "ok");
        const std::string message = box.option("-message").value_or("");
        EXPECT_EQ(message.rfind(c.warning_prefix, 0), 0u) << message;
        EXPECT_NE(message.find(c.warning_detail), std::string::npos) << message;
        if (c.warning_detail.empty()) {
            EXPECT_EQ(message, c.warning_prefix);
        }
        EXPECT_EQ(shown(STATUS_LINE), "就绪");
        EXPECT_EQ(count_lines("开始处理。"), 0);
    }
    EXPECT_FALSE(fs::exists(temp.path() / "out"));
}

TEST_F(RunControlTest, OptionsAreReadTheWayTheRunUsesThem) {
    const auto record = std::make_shared<RecordingSteps>();
    reopen_recording(record);
    const fs::path image = make_file("a.png");
    add({image});
    const auto run_once = [&]() -> ProcessOptions {
        const size_t before = record->processed().size();
        press(START_BUTTON);
        wait_for_run_end();
        const std::vector<ProcessedFile> processed = record->processed();
        EXPECT_EQ(processed.size(), before + 1);
        EXPECT_EQ(processed.back().source, path_to_utf8(image));
        return processed.back().options;
    };
    struct Case {
        std::string threshold;
        int expected;
    };
    for (const Case& c : {Case{"12.9", 12}, Case{"-5", 0}, Case{"300", 255}, Case{"0", 0},
                          Case{"255", 255}, Case{"-0.7", 0}, Case{" 25 ", 25}}) {
        set_shown(THRESHOLD_FIELD, c.threshold);
        EXPECT_EQ(run_once().tolerance.level(), c.expected) << c.threshold;
    }
    for (const char* colour : {"##ffcc00", "  #FFCC00  ", "ffcc00"}) {
        set_shown(COLOR_ENTRY, colour);
        set_shown(MODE_LIST, "去白底");
        const ProcessOptions options = run_once();
        EXPECT_EQ(options.custom_color, (Rgb{255, 204, 0})) << colour;
        EXPECT_EQ(options.mode, Mode::remove_white);
        EXPECT_EQ(options.output_format, OutputFormat::png);
    }
    EXPECT_TRUE(warnings().empty());
}

// The run's second line states the settings it runs with, whatever the fields show later.
TEST_F(RunControlTest, RunStatesItsSettingsRightAfterItsStart) {
    const auto record = std::make_shared<RecordingSteps>();
    reopen_recording(record);
    add({make_file("a.png")});
    set_shown(OUTPUT_FIELD, path_to_utf8(temp.path() / "out"));
    pick_from_list(MODE_LIST, "去指定颜色底");
    set_shown(COLOR_ENTRY, "#00ff00");
    set_shown(THRESHOLD_FIELD, "35");
    pick_from_list(FORMAT_LIST, "JPEG");
    set_shown(QUALITY_LIST, "85");
    pick_from_list(REFINE_LIST, "自定义");
    pick_from_list(EDGE_LIST, "柔和（去色边）");
    press(CLEAR_HOLES_BOX);
    press(TRIM_BOX);
    press(CANVAS_BOX);
    press(START_BUTTON);
    wait_for_run_end();
    const std::vector<std::string> lines = log_lines();
    const auto start = std::find(lines.begin(), lines.end(), "开始处理。");
    ASSERT_NE(start, lines.end());
    ASSERT_NE(start + 1, lines.end());
    EXPECT_EQ(*(start + 1), "本次设置：去指定颜色底，阈值 35，底色 #00FF00，输出 JPEG，质量 85，柔和（去色边），清除封闭区域，"
                            "裁边 10，画布 800x800，输出目录 " +
                                path_to_utf8((temp.path() / "out").make_preferred()));
}

// The output's choices reach the run, and a text that reads as none stops it with its reason.
TEST_F(RunControlTest, OutputChoicesInTheWindowReachTheRun) {
    const auto record = std::make_shared<RecordingSteps>();
    reopen_recording(record);
    add({make_file("a.png")});
    pick_from_list(FORMAT_LIST, "WebP");
    pick_from_list(BACKGROUND_LIST, "颜色");
    set_shown(BACKGROUND_ENTRY, "#102030");
    set_shown(QUALITY_LIST, "80");
    pick_from_list(COMPRESSION_LIST, "速度优先");
    press(TRIM_BOX);
    set_shown(MARGIN_ENTRY, "12");
    press(CANVAS_BOX);
    set_shown(CANVAS_ENTRY, "640x480");
    press(KEEP_FOLDERS_BOX);
    press(START_BUTTON);
    wait_for_run_end();
    ASSERT_EQ(record->processed().size(), 1u);
    const ProcessOptions used = record->processed().back().options;  // a copy: processed() returns one
    EXPECT_EQ(used.output_format, OutputFormat::webp);
    EXPECT_EQ(used.layout, (OutputLayout{Margin{12, false}, CanvasSize{640, 480}, false, Rgb{0x10, 0x20, 0x30}}));
    EXPECT_EQ(used.quality, 80);
    EXPECT_EQ(used.compression, Compression::fast);
    EXPECT_TRUE(used.keep_folders);
    EXPECT_TRUE(warnings().empty());

    set_shown(CANVAS_ENTRY, "640");
    press(START_BUTTON);
    EXPECT_EQ(warnings(), std::vector<std::string>{"画布尺寸应为 宽x高，每边 1 到 20000 像素，例如 800x800"});
    EXPECT_EQ(record->processed().size(), 1u);
}

// The quality field takes the command line's word too; for a format that takes no quality the field
// is greyed out and not read, whatever it holds, as vitrell-cli passes --quality over with a note.
TEST_F(RunControlTest, QualityReadsAutoAndIsPassedOverForAFormatWithoutOne) {
    const auto record = std::make_shared<RecordingSteps>();
    reopen_recording(record);
    add({make_file("a.png")});
    const struct {
        const char* format;
        const char* quality;
        std::optional<int> used;
        const char* field_state;
    } cases[] = {
        {"JPEG", "Auto", std::nullopt, "normal"},
        {"WebP", "70", 70, "normal"},
        {"PNG", "70", std::nullopt, "disabled"},
        {"TIFF", "0", std::nullopt, "disabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        pick_from_list(FORMAT_LIST, c.format);
        set_shown(QUALITY_LIST, c.quality);
        EXPECT_EQ(option_of(QUALITY_LIST, "-state"), c.field_state);
        press(START_BUTTON);
        wait_for_run_end();
        EXPECT_TRUE(warnings().empty());
        ASSERT_FALSE(record->processed().empty());
        EXPECT_EQ(record->processed().back().options.quality, c.used);
    }
}

// Who picks the refinements, and what the user picks in the edge list and ticks, reach the run one
// change at a time; the user's own pick is shown only while "自定义" is chosen, and kept meanwhile.
TEST_F(RunControlTest, RefinementsChosenInTheWindowReachTheRun) {
    const auto record = std::make_shared<RecordingSteps>();
    reopen_recording(record);
    add({make_file("a.png")});
    const struct {
        const char* refine;  // picked in the choice list before the run; nullptr: left as it is
        const char* edges;   // picked in the edge list before the run; nullptr: left as it is
        std::vector<const char*> boxes_pressed;
        MatteRefinements used;
    } steps[] = {
        {nullptr, nullptr, {}, {EdgeMode::hard, false, false}},
        {"自定义", "柔和（去色边）", {}, {EdgeMode::soft, false, false}},
        {nullptr, nullptr, {CLEAR_HOLES_BOX}, {EdgeMode::soft, true, false}},
        {nullptr, nullptr, {UNEVEN_BACKGROUND_BOX}, {EdgeMode::soft, true, true}},
        {"自动", nullptr, {}, {.automatic = true}},
        {"关闭", nullptr, {}, {EdgeMode::hard, false, false}},
        {"自定义", "硬边", {CLEAR_HOLES_BOX}, {EdgeMode::hard, false, true}},
        {nullptr, nullptr, {UNEVEN_BACKGROUND_BOX}, {EdgeMode::hard, false, false}},
    };
    for (const auto& step : steps) {
        if (step.refine) pick_from_list(REFINE_LIST, step.refine);
        interp().update();
        EXPECT_EQ(interp().call({"winfo", "ismapped", EDGE_LIST}).text() == "1", shown(REFINE_LIST) == "自定义")
            << shown(REFINE_LIST);
        if (step.edges) pick_from_list(EDGE_LIST, step.edges);
        for (const char* box : step.boxes_pressed) press(box);
        press(START_BUTTON);
        wait_for_run_end();
        const std::vector<ProcessedFile> processed = record->processed();
        ASSERT_FALSE(processed.empty());
        EXPECT_EQ(processed.back().options.refinements, step.used) << shown(EDGE_LIST);
    }
    EXPECT_EQ(record->processed().size(), std::size(steps));
    EXPECT_TRUE(warnings().empty());
}

// A large file moves the bar within itself, and the status line says which stage it is in; while
// it is written the bar follows the writer's own count. The steps wait (bounded) until the window
// has shown their stage, and the writer until the window has shown half its work.
TEST_F(RunControlTest, TheBarMovesWithinAFileAndTheStatusNamesItsStage) {
    std::promise<void> removal_shown, writing_shown, half_written_shown;
    const std::shared_future<void> removal = removal_shown.get_future().share();
    const std::shared_future<void> writing = writing_shown.get_future().share();
    const std::shared_future<void> half_written = half_written_shown.get_future().share();
    ui::AppEnvironment environment = test_environment();
    environment.run_steps = batch::BatchSteps{
        [removal](const fs::path&, const ProcessOptions&) {
            batch::enter_stage(batch::FileStage::removing_background);
            (void)removal.wait_for(std::chrono::seconds(20));
            return ProcessedImage{solid_rgba(1, 1, {9, 9, 9, 255}), std::nullopt, false};
        },
        [writing, half_written](const ProcessedImage&, const fs::path&, const ProcessOptions&) {
            const WriteProgress progress = batch::stage_progress(batch::FileStage::writing);
            (void)writing.wait_for(std::chrono::seconds(20));
            progress(5, 10);
            (void)half_written.wait_for(std::chrono::seconds(20));
            progress(10, 10);
        }};
    restart_in(std::move(environment));
    add({make_file("big.jpg")});
    record_progress();
    press(START_BUTTON);

    const auto status_becomes = [&](const std::string& wanted) {
        return pump_until([&] { return shown(STATUS_LINE) == wanted; });
    };
    ASSERT_TRUE(status_becomes("处理中 1/1：big.jpg（去背景中）")) << shown(STATUS_LINE);
    EXPECT_DOUBLE_EQ(std::stod(shown(PROGRESS_BAR)), 100.0 * batch::stage_start(batch::FileStage::removing_background));
    removal_shown.set_value();
    ASSERT_TRUE(status_becomes("处理中 1/1：big.jpg（写出中）")) << shown(STATUS_LINE);
    EXPECT_DOUBLE_EQ(std::stod(shown(PROGRESS_BAR)), 100.0 * batch::stage_start(batch::FileStage::writing));
    writing_shown.set_value();
    const double half = 100.0 * batch::file_share(batch::FileStage::writing, 0.5);
    EXPECT_TRUE(pump_until([&] { return std::abs(std::stod(shown(PROGRESS_BAR)) - half) < 1e-9; }))
        << shown(PROGRESS_BAR);
    EXPECT_EQ(shown(STATUS_LINE), "处理中 1/1：big.jpg（写出中）");
    half_written_shown.set_value();
    wait_for_run_end();
    const std::vector<double> seen = progress_seen();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](double value) { return std::abs(value - half) < 1e-9; }))
        << ::testing::PrintToString(seen);
    EXPECT_EQ(seen.back(), 100.0);
}

// A result whose border shows no clear backdrop is written and noted in the log's note colour.
TEST_F(RunControlTest, AnUncertainBackdropIsNotedInAmber) {
    ui::AppEnvironment environment = test_environment();
    environment.run_steps = batch::BatchSteps{
        [](const fs::path&, const ProcessOptions&) {
            // Some background removed, so that this note is the only one.
            RgbaImage removed_in_part = solid_rgba(2, 1, {9, 9, 9, 255});
            set_pixel(removed_in_part, 0, 0, {9, 9, 9, 0});
            return ProcessedImage{.rgba = std::move(removed_in_part), .truncation = std::nullopt,
                                  .background_removal_ran = true, .backdrop_uncertain = true,
                                  .cutout_transparency = {1, 2}};
        },
        [](const ProcessedImage&, const fs::path&, const ProcessOptions&) {}};
    restart_in(std::move(environment));
    add({make_file("flag.png")});
    press(START_BUTTON);
    wait_for_run_end();

    const std::string note = "[1/1] 注意：边框颜色不统一，可能没有可去除的背景";
    const std::vector<std::string> lines = log_lines();
    const auto at = std::find(lines.begin(), lines.end(), note);
    ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
    const std::string line_start = std::to_string(at - lines.begin() + 1) + ".0";
    const std::vector<tcl::TclObj> tags = interp().call({LOG_TEXT, "tag", "names", line_start}).elements();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(interp().call({LOG_TEXT, "tag", "cget", tags.front(), "-foreground"}).text(), ui::NOTE_FOREGROUND);
}

TEST_F(RunControlTest, OutputFolderThatCannotBeMadeWarnsAndStaysIdle) {
    const fs::path image = make_file("a.png");
    const fs::path blocker = make_file("blocker.txt");
    add({image});
    for (const fs::path& target : {blocker, blocker / "sub"}) {
        SCOPED_TRACE(target);
        set_shown(OUTPUT_FIELD, path_to_utf8(target));
        press(START_BUTTON);
        ASSERT_FALSE(warnings().empty());
        // The folder as typed and the system's own reason, not the library's raw exception text.
        EXPECT_EQ(warnings().back(), "无法创建输出目录：" + path_to_utf8(target) + ": " +
                                         system_reason(std::make_error_code(std::errc::not_a_directory)));
        EXPECT_EQ(shown(STATUS_LINE), "就绪");
        EXPECT_EQ(count_lines("开始处理。"), 0);
    }
    EXPECT_TRUE(fs::is_regular_file(blocker));
}

// A white border around a red middle: the automatic mode leaves the middle.
std::string framed_png() {
    RgbaImage image = solid_rgba(6, 4, {255, 255, 255, 255});
    for (uint32_t x = 2; x < 4; ++x) set_pixel(image, x, 2, {255, 0, 0});
    return make_png(image);
}

TEST_F(RunControlTest, RunOfThreeWithTheSecondFailingShowsEachStepAndTheTally) {
    const std::string png = framed_png();
    const fs::path a = make_file("图片 集/甲 a.png", png);
    const fs::path b = make_file("图片 集/b.png", "not an image");
    const fs::path c = make_file("图片 集/c.png", png);
    add({a, b, c});
    record_progress();
    const fs::path out = a.parent_path() / path_from_utf8("透明输出");
    EXPECT_EQ(shown(OUTPUT_FIELD), path_to_utf8(out));

    press(START_BUTTON);
    wait_for_run_end();

    const std::vector<std::string> lines = run_lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "[1/3] 完成：甲 a.png -> 甲 a.png");
    EXPECT_EQ(lines[2].rfind("[2/3] 失败：b.png | ", 0), 0u) << lines[2];
    EXPECT_GT(lines[2].size(), std::string("[2/3] 失败：b.png | ").size()) << "no reason given";
    EXPECT_EQ(lines[3], "[3/3] 完成：c.png -> c.png");
    EXPECT_EQ(lines[4], "处理结束：共 3 个，成功 2 个，失败 1 个。");
    EXPECT_EQ(lines[5], "有失败项，请查看上方日志。");
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 2，失败 1");

    const std::vector<double> progress = progress_seen();
    ASSERT_EQ(progress.size(), 5u);
    const double expected[] = {0.0, 33.3, 66.7, 100.0, 100.0};
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_NEAR(progress[i], expected[i], 0.05) << i;

    EXPECT_TRUE(fs::is_regular_file(out / path_from_utf8("甲 a.png")));
    EXPECT_TRUE(fs::is_regular_file(out / "c.png"));
    EXPECT_FALSE(fs::exists(out / "b.png"));
}

TEST_F(RunControlTest, RunWithoutFailuresEndsWithTheOutputFolder) {
    const fs::path source = make_file("源/照片.final.jpg", make_jpeg(solid_rgba(5, 5, {0, 0, 0, 255})));
    add({source});
    const fs::path out = temp.path() / path_from_utf8("输出 [1] {x}");
    set_shown(OUTPUT_FIELD, path_to_utf8(out));
    set_shown(FORMAT_LIST, "TIFF");
    set_shown(MODE_LIST, "仅保留原透明");

    press(START_BUTTON);
    wait_for_run_end();

    const std::vector<std::string> lines = run_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "[1/1] 完成：照片.final.jpg -> 照片.final.tif");
    EXPECT_EQ(lines[2], "处理结束：共 1 个，成功 1 个，失败 0 个。");
    EXPECT_EQ(lines[3], "输出目录：" + path_to_utf8(out));
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 1，失败 0");
    EXPECT_DOUBLE_EQ(std::stod(shown(PROGRESS_BAR)), 100.0);
    EXPECT_TRUE(fs::is_regular_file(out / path_from_utf8("照片.final.tif")));
}

// The output folder chosen as the sources' own folder: no source is replaced, and sources with one
// stem each keep their result under the name the log shows.
TEST_F(RunControlTest, OutputIntoTheSourcesFolderKeepsEverySourceAndEveryResult) {
    const std::string logo_png = make_png(solid_rgba(4, 4, {10, 20, 30, 255}));
    const fs::path jpg = make_file("shop/logo.jpg", make_jpeg(solid_rgba(4, 4, {200, 200, 200, 255})));
    const fs::path png = make_file("shop/logo.png", logo_png);
    add({jpg, png});
    answer_directory(path_to_utf8(jpg.parent_path()));
    press(CHOOSE_OUTPUT_BUTTON);
    set_shown(MODE_LIST, "仅保留原透明");

    press(START_BUTTON);
    wait_for_run_end();

    const std::vector<std::string> lines = run_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "[1/2] 完成：logo.jpg -> logo (2).png");
    EXPECT_EQ(lines[2], "[2/2] 完成：logo.png -> logo (3).png");
    EXPECT_EQ(lines[3], "处理结束：共 2 个，成功 2 个，失败 0 个。");
    EXPECT_EQ(read_image_file(png).rgba.rgb_at(0, 0), (Rgb{10, 20, 30})) << "the source was replaced";
    EXPECT_EQ(read_image_file(jpg.parent_path() / "logo (3).png").rgba.rgb_at(0, 0), (Rgb{10, 20, 30}));
    EXPECT_TRUE(fs::is_regular_file(jpg.parent_path() / "logo (2).png"));
}

// A plain white picture in the automatic mode: the whole picture is taken for background.
TEST_F(RunControlTest, AResultWithNothingLeftIsDoneButPointedOut) {
    add({make_file("white.png", make_png(solid_rgba(6, 4, {255, 255, 255, 255})))});

    press(START_BUTTON);
    wait_for_run_end();

    EXPECT_EQ(run_lines(), (std::vector<std::string>{
                               "开始处理。",
                               "[1/1] 完成：white.png -> white.png",
                               "[1/1] 注意：结果完全透明：整张图都被当作背景去掉了，请检查处理模式和阈值",
                               "处理结束：共 1 个，成功 1 个，失败 0 个，需检查 1 个。",
                               "输出目录：" + shown(OUTPUT_FIELD),
                           }));
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 1，失败 0，需检查 1 个");
}

TEST_F(RunControlTest, RunOfFilesThatCannotBeReadReportsEachAndTheTally) {
    const fs::path a = make_file("数据 1/a.png", "garbage");
    const fs::path b = make_file("数据 1/b.png", "garbage");
    add({a, b});
    record_progress();
    const std::string out = path_to_utf8(temp.path() / "新 目录" / "深");
    set_shown(OUTPUT_FIELD, " " + out + " ");

    press(START_BUTTON);
    EXPECT_EQ(shown(STATUS_LINE), "处理中...");
    EXPECT_TRUE(fs::is_directory(path_from_utf8(out)));  // made with its missing parents
    wait_for_run_end();

    const std::vector<std::string> lines = run_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].rfind("[1/2] 失败：a.png | ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("[2/2] 失败：b.png | ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "处理结束：共 2 个，成功 0 个，失败 2 个。");
    EXPECT_EQ(lines[4], "有失败项，请查看上方日志。");
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 0，失败 2");
    const std::vector<double> progress = progress_seen();
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_DOUBLE_EQ(progress[0], 0.0);
    EXPECT_DOUBLE_EQ(progress[1], 50.0);
    EXPECT_DOUBLE_EQ(progress[2], 100.0);
    EXPECT_DOUBLE_EQ(progress[3], 100.0);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(RunControlTest, SecondStartDuringARunDoesNothing) {
    add({make_file("a.png", "garbage")});
    set_shown(OUTPUT_FIELD, path_to_utf8(temp.path() / "out"));
    press(START_BUTTON);
    ASSERT_EQ(shown(STATUS_LINE), "处理中...");
    press(START_BUTTON);
    wait_for_run_end();
    settle();
    EXPECT_EQ(count_lines("开始处理。"), 1);
    EXPECT_EQ(count_lines("处理结束：共 1 个，成功 0 个，失败 1 个。"), 1);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(RunControlTest, ChangesDuringARunDoNotReachIt) {
    const fs::path a = make_file("a.png", "garbage");
    const fs::path b = make_file("b.png", "garbage");
    add({a, b});
    const std::string out = path_to_utf8(temp.path() / "out");
    set_shown(OUTPUT_FIELD, out);
    press(START_BUTTON);

    press(CLEAR_BUTTON);
    add({make_file("later/c.png", "garbage")});
    set_shown(OUTPUT_FIELD, path_to_utf8(temp.path() / "elsewhere"));
    set_shown(FORMAT_LIST, "TIFF");
    set_shown(THRESHOLD_FIELD, "not a number");
    wait_for_run_end();

    const std::vector<std::string> lines = run_lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[lines.size() - 2], "处理结束：共 2 个，成功 0 个，失败 2 个。");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.find("c.png") != std::string::npos; }),
              0);
    EXPECT_EQ(listed_rows().size(), 1u);
    EXPECT_FALSE(fs::exists(temp.path() / "elsewhere"));
}

// The stop button in the middle of a 20-file run: the file in progress finishes, no other starts,
// the log says how many were handled, and the tally stays true. Start looks disabled and stop
// enabled only while the run goes.
TEST_F(RunControlTest, StopInTheMiddleOfARunFinishesTheCurrentFileOnly) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    reopen_recording(record);
    std::vector<fs::path> files;
    for (int i = 1; i <= 20; ++i) files.push_back(make_file("f" + std::to_string(i) + ".png"));
    add(files);
    const fs::path out = temp.path() / "out";
    set_shown(OUTPUT_FIELD, path_to_utf8(out));
    const auto state = [&](const char* button) { return interp().call({button, "cget", "-state"}).text(); };
    EXPECT_EQ(state(STOP_BUTTON), "disabled");
    EXPECT_EQ(state(START_BUTTON), "normal");

    press(START_BUTTON);
    ASSERT_TRUE(record->wait_for_first_file());
    EXPECT_EQ(state(START_BUTTON), "disabled");
    EXPECT_EQ(state(STOP_BUTTON), "normal");
    press(STOP_BUTTON);
    EXPECT_EQ(state(STOP_BUTTON), "disabled");
    EXPECT_EQ(shown(STATUS_LINE), "正在停止...");
    record->release();
    wait_for_run_end();

    ASSERT_EQ(record->processed().size(), 1u);
    EXPECT_EQ(run_lines(), (std::vector<std::string>{"开始处理。", "已请求停止：正在处理的文件不再写出。",
                                                     "[1/20] 完成：f1.png -> f1.png",
                                                     "已停止：处理了 1 个，其余 19 个未开始。",
                                                     "处理结束：共 20 个，成功 1 个，失败 0 个。",
                                                     "输出目录：" + path_to_utf8(fs::path(out).make_preferred())}));
    EXPECT_EQ(shown(STATUS_LINE), "已停止：成功 1，失败 0，中途停止 0，未开始 19");
    EXPECT_EQ(state(START_BUTTON), "normal");
    EXPECT_EQ(state(STOP_BUTTON), "disabled");
}

// A stop while a file is worked on ends that file midway, writing nothing, and no later file
// starts: the log and the status line count it apart from the files done and those never started.
TEST_F(RunControlTest, StopDuringAFileCountsItAsStoppedMidway) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true, /*held_gives_up_on_stop=*/true);
    reopen_recording(record);
    add({make_file("a.png"), make_file("b.png"), make_file("c.png")});
    const fs::path out = temp.path() / "out";
    set_shown(OUTPUT_FIELD, path_to_utf8(out));
    press(START_BUTTON);
    ASSERT_TRUE(record->wait_for_first_file());
    press(STOP_BUTTON);
    wait_for_run_end();

    EXPECT_EQ(record->processed().size(), 1u);
    EXPECT_EQ(run_lines(), (std::vector<std::string>{"开始处理。", "已请求停止：正在处理的文件不再写出。",
                                                     "已停止：处理了 0 个，中途停止 1 个，其余 2 个未开始。",
                                                     "处理结束：共 3 个，成功 0 个，失败 0 个。",
                                                     "输出目录：" + path_to_utf8(fs::path(out).make_preferred())}));
    EXPECT_EQ(shown(STATUS_LINE), "已停止：成功 0，失败 0，中途停止 1，未开始 2");
}

// Closing the window during a run asks first. A yes stores the settings and closes at once; the run
// stops after the file it is on, and the window's end waits for that file instead of leaving the
// worker behind.
TEST_F(RunControlTest, ClosingDuringARunAndSayingYesStopsItAfterTheCurrentFile) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    reopen_recording(record);
    add({make_file("a.png"), make_file("b.png"), make_file("c.png")});
    set_shown(FORMAT_LIST, "TIFF");
    press(START_BUTTON);
    ASSERT_TRUE(record->wait_for_first_file());

    answer_question(true);
    request_close();
    EXPECT_TRUE(window_destroyed());
    const std::vector<DialogCall> calls = dialog_calls();
    ASSERT_EQ(calls.size(), 2u);  // the file dialog, then the question
    EXPECT_EQ(calls[1].command, "tk_messageBox");
    EXPECT_EQ(calls[1].option("-type"), "yesno");
    EXPECT_EQ(calls[1].option("-icon"), "question");
    EXPECT_EQ(calls[1].option("-default"), "no");
    EXPECT_EQ(calls[1].option("-title"), std::string(APP_TITLE));
    EXPECT_EQ(calls[1].option("-message"), "正在处理图片。要停止处理并退出吗？\n正在处理的文件不会写出，已完成的输出会保留。");
    AppConfig stored;
    stored.load_from(settings_file());
    EXPECT_EQ(stored.output_format, "TIFF");

    record->release();
    window_.reset();
    const std::vector<ProcessedFile> processed = record->processed();
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(fs::path(path_from_utf8(processed[0].source)).filename(), "a.png");
}

// A no keeps everything as it was: the window, the run, and the settings file untouched until the
// window really closes. Closing without a run asks nothing.
TEST_F(RunControlTest, ClosingDuringARunAndSayingNoKeepsTheRunAndTheWindow) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    reopen_recording(record);
    add({make_file("a.png"), make_file("b.png"), make_file("c.png")});
    press(START_BUTTON);
    ASSERT_TRUE(record->wait_for_first_file());

    answer_question(false);
    request_close();
    EXPECT_FALSE(window_destroyed());
    EXPECT_FALSE(fs::exists(settings_file()));
    EXPECT_EQ(interp().call({STOP_BUTTON, "cget", "-state"}).text(), "normal");

    record->release();
    wait_for_run_end();
    EXPECT_EQ(record->processed().size(), 3u);
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 3，失败 0");

    interp().call({"set", "::test::calls", ""});
    request_close();
    EXPECT_TRUE(window_destroyed());
    EXPECT_TRUE(dialog_calls().empty());
    EXPECT_TRUE(fs::exists(settings_file()));
}

// During a run the status line names the file the run is on among all of them, and once two files
// are done it adds a guess of the time left.
TEST_F(RunControlTest, StatusLineNamesEachFileAndLaterTheTimeLeft) {
    const auto record = std::make_shared<RecordingSteps>(/*hold_first=*/true);
    reopen_recording(record);
    add({make_file("一.png"), make_file("b.png"), make_file("c.png"), make_file("d.png")});
    const std::string status_variable = option_of(STATUS_LINE, "-textvariable");
    interp().call({"set", "::status_seen", ""});
    interp().call({"trace", "add", "variable", status_variable, "write",
                   "apply {{name1 name2 op} {lappend ::status_seen [set $name1]}}"});

    press(START_BUTTON);
    ASSERT_TRUE(record->wait_for_first_file());
    ASSERT_TRUE(pump_until([&] { return shown(STATUS_LINE) != "处理中..."; }));
    EXPECT_EQ(shown(STATUS_LINE), "处理中 1/4：一.png");
    record->release();
    wait_for_run_end();

    std::vector<std::string> seen;
    for (const tcl::TclObj& status : interp().call({"set", "::status_seen"}).elements()) seen.push_back(status.text());
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "处理中...");
    EXPECT_EQ(seen[1], "处理中 1/4：一.png");
    EXPECT_EQ(seen[2], "处理中 2/4：b.png");
    // How long the recorded steps take depends on the machine: the guess is some seconds.
    const auto guesses_seconds = [](const std::string& status, const std::string& start) {
        return status.starts_with(start) && status.ends_with(" 秒") &&
               status.find_first_not_of("0123456789", start.size()) == status.size() - std::string(" 秒").size();
    };
    EXPECT_TRUE(guesses_seconds(seen[3], "处理中 3/4：c.png，剩余约 ")) << seen[3];
    EXPECT_TRUE(guesses_seconds(seen[4], "处理中 4/4：d.png，剩余约 ")) << seen[4];
    EXPECT_EQ(seen[5], "完成：成功 4，失败 0");
}

// After a run the rows whose file failed stand out, also when the list changes around them, until
// the next run starts; the log shows failed lines in their own colour.
TEST_F(RunControlTest, FailedFilesAreMarkedInTheListUntilTheNextRun) {
    const std::string png = framed_png();
    const fs::path good = make_file("good.png", png);
    const fs::path bad = make_file("bad.png", "not an image");
    const fs::path other = make_file("other.png", png);
    add({good, bad, other});
    const auto foreground = [&](int row) { return interp().call({FILE_LIST, "itemcget", row, "-foreground"}).text(); };

    press(START_BUTTON);
    wait_for_run_end();
    EXPECT_EQ(foreground(0), "");
    EXPECT_NE(foreground(1), "");
    EXPECT_EQ(foreground(2), "");
    const std::vector<std::string> lines = log_lines();
    const auto failed_line = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("[2/3] 失败：bad.png");
    });
    ASSERT_NE(failed_line, lines.end());
    const std::string line_start = std::to_string(failed_line - lines.begin() + 1) + ".0";
    const std::string tags = interp().call({LOG_TEXT, "tag", "names", line_start}).text();
    EXPECT_NE(tags.find("failed"), std::string::npos) << tags;
    EXPECT_NE(interp().call({LOG_TEXT, "tag", "cget", "failed", "-foreground"}).text(), "");

    interp().call({FILE_LIST, "selection", "set", 0});
    press(REMOVE_BUTTON);
    ASSERT_EQ(listed_rows().size(), 2u);
    EXPECT_NE(foreground(0), "") << "the failed file's mark moved with its row";
    EXPECT_EQ(foreground(1), "");

    write_file(bad, png);  // mended
    press(START_BUTTON);
    EXPECT_EQ(foreground(0), "") << "a new run starts without marks";
    wait_for_run_end();
    EXPECT_EQ(foreground(0), "");
}

// A result marked for review stands out in the list after the run, in the note colour; the filter
// appears with it and shows only such rows, the preview steps through those alone, and the tally
// counts them. The next run starts with every row shown and unmarked.
TEST_F(RunControlTest, RowsMarkedForReviewStandOutAndTheFilterShowsOnlyThem) {
    ui::AppEnvironment environment = test_environment();
    environment.run_steps = batch::BatchSteps{
        [](const fs::path& source, const ProcessOptions&) {
            // Half of each picture removed; the one called odd also had enclosed regions cleared.
            RgbaImage half = solid_rgba(4, 1, {9, 9, 9, 255});
            set_pixel(half, 0, 0, {9, 9, 9, 0});
            set_pixel(half, 3, 0, {9, 9, 9, 0});
            ProcessedImage processed{.rgba = std::move(half), .truncation = std::nullopt,
                                     .background_removal_ran = true};
            processed.cutout_transparency = count_transparent(processed.rgba);
            processed.cutout_border = {0, 4};
            if (source.filename().string().starts_with("odd")) processed.cleared_holes = 2;
            return processed;
        },
        [](const ProcessedImage&, const fs::path&, const ProcessOptions&) {}};
    restart_in(std::move(environment));
    add({make_file("a.png"), make_file("odd 1.png"), make_file("b.png"), make_file("odd 2.png")});
    const auto foreground = [&](int row) { return interp().call({FILE_LIST, "itemcget", row, "-foreground"}).text(); };
    const auto filter_shown = [&] { return interp().call({"winfo", "ismapped", REVIEW_FILTER_BOX}).text() == "1"; };
    interp().update();
    EXPECT_FALSE(filter_shown()) << "nothing to filter before a run";

    press(START_BUTTON);
    wait_for_run_end();
    interp().update();

    EXPECT_EQ(foreground(0), "");
    EXPECT_EQ(foreground(1), ui::NOTE_FOREGROUND);
    EXPECT_EQ(foreground(2), "");
    EXPECT_EQ(foreground(3), ui::NOTE_FOREGROUND);
    EXPECT_EQ(count_lines("[2/4] 注意：已清除封闭区域 2 处，请确认没有去掉主体内部该保留的部分"), 1);
    EXPECT_EQ(count_lines("处理结束：共 4 个，成功 4 个，失败 0 个，需检查 2 个。"), 1);
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 4，失败 0，需检查 2 个");
    ASSERT_TRUE(filter_shown());
    EXPECT_EQ(option_of(REVIEW_FILTER_BOX, "-text"), "只看需检查");

    press(REVIEW_FILTER_BOX);
    const std::vector<std::string> only_review = listed_rows();
    ASSERT_EQ(only_review.size(), 2u);
    EXPECT_TRUE(only_review[0].ends_with("odd 1.png")) << only_review[0];
    EXPECT_TRUE(only_review[1].ends_with("odd 2.png")) << only_review[1];
    EXPECT_EQ(foreground(0), ui::NOTE_FOREGROUND);
    EXPECT_EQ(foreground(1), ui::NOTE_FOREGROUND);
    EXPECT_EQ(option_of(FILE_COUNT, "-text"), "共 4 个文件") << "the count is of the whole list";

    // The preview steps through the rows shown.
    interp().call({FILE_LIST, "selection", "set", 0});
    press(PREVIEW_BUTTON);
    EXPECT_EQ(shown(ui::PREVIEW_FILE_LABEL), "1 / 2  odd 1.png");
    press(ui::PREVIEW_NEXT_BUTTON);
    EXPECT_EQ(shown(ui::PREVIEW_FILE_LABEL), "2 / 2  odd 2.png");
    interp().eval_script(std::string("eval [wm protocol ") + ui::PREVIEW_WINDOW + " WM_DELETE_WINDOW]");
    interp().update();

    // "移除选中" removes the row as shown.
    interp().call({FILE_LIST, "selection", "clear", 0, "end"});
    interp().call({FILE_LIST, "selection", "set", 1});
    press(REMOVE_BUTTON);
    ASSERT_EQ(listed_rows().size(), 1u);
    EXPECT_TRUE(listed_rows()[0].ends_with("odd 1.png"));
    EXPECT_EQ(option_of(FILE_COUNT, "-text"), "共 3 个文件");

    press(REVIEW_FILTER_BOX);
    const std::vector<std::string> all = listed_rows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].ends_with("a.png") && all[1].ends_with("odd 1.png") && all[2].ends_with("b.png"));
    EXPECT_EQ(foreground(1), ui::NOTE_FOREGROUND);

    press(REVIEW_FILTER_BOX);
    press(START_BUTTON);
    EXPECT_EQ(listed_rows().size(), 3u) << "a new run shows every row";
    EXPECT_EQ(foreground(1), "");
    // Asked before the run's records are handled: its results are marked again when it ends.
    EXPECT_EQ(interp().call({"winfo", "manager", REVIEW_FILTER_BOX}).text(), "") << "the filter went";
    wait_for_run_end();
}

// "重新处理" runs the rows marked for review again, or else the selected rows, each into its
// earlier output, which it replaces; the other rows keep their marks.
TEST_F(RunControlTest, RunAgainRedoesMarkedOrSelectedRowsIntoTheirEarlierOutputs) {
    const fs::path good = make_file("good.png", framed_png());
    const fs::path white = make_file("white.png", make_png(solid_rgba(6, 4, {255, 255, 255, 255})));
    const fs::path other = make_file("sub/good.png", framed_png());
    add({good, white, other});
    const auto foreground = [&](int row) { return interp().call({FILE_LIST, "itemcget", row, "-foreground"}).text(); };
    press(START_BUTTON);
    wait_for_run_end();
    ASSERT_EQ(foreground(1), ui::NOTE_FOREGROUND);
    const fs::path out = path_from_utf8(shown(OUTPUT_FIELD));
    ASSERT_TRUE(fs::is_regular_file(out / "good (2).png"));

    // Mended, and run again with nothing selected: the marked row alone.
    write_file(white, framed_png());
    press(RUN_AGAIN_BUTTON);
    wait_for_run_end();
    EXPECT_EQ(count_lines("重新处理 1 个文件，替换上次的输出。"), 1);
    EXPECT_EQ(count_lines("[1/1] 完成：white.png -> white.png"), 1);
    EXPECT_EQ(count_lines("处理结束：共 1 个，成功 1 个，失败 0 个。"), 1);
    EXPECT_EQ(foreground(1), "") << "the mended result needs no look";
    EXPECT_EQ(read_image_file(out / "white.png").rgba.pixel(2, 2)[3], 255) << "the output was replaced";
    EXPECT_FALSE(fs::exists(out / "white (2).png"));

    // A selected row, whose earlier output took a " (2)" name: it keeps it.
    interp().call({FILE_LIST, "selection", "set", 2});
    press(RUN_AGAIN_BUTTON);
    wait_for_run_end();
    EXPECT_EQ(count_lines("[1/1] 完成：good.png -> good (2).png"), 1);
    EXPECT_FALSE(fs::exists(out / "good (3).png"));

    // Nothing selected and nothing marked: nothing to do.
    interp().call({FILE_LIST, "selection", "clear", 0, "end"});
    const size_t warned = warnings().size();
    press(RUN_AGAIN_BUTTON);
    ASSERT_EQ(warnings().size(), warned + 1);
    EXPECT_EQ(warnings().back(), "请先在列表中选中要重新处理的文件；不选时重新处理标为需检查的文件。");

    // Another output format would write a JPEG under the PNG's name: refused.
    interp().call({FILE_LIST, "selection", "set", 0});
    pick_from_list(FORMAT_LIST, "JPEG");
    press(RUN_AGAIN_BUTTON);
    ASSERT_EQ(warnings().size(), warned + 2);
    EXPECT_EQ(warnings().back(), "重新处理会替换上次的输出文件，请选用与上次相同的输出格式，或点“开始处理”。");
    EXPECT_EQ(shown(STATUS_LINE), "完成：成功 1，失败 0");
}

}  // namespace
}  // namespace vitrell::testing
