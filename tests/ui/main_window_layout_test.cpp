// The window as it opens: panels, texts, how extra room is shared, the minimum size, Tab order
// and the start state.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/process_options.hpp"
#include "ui/app_title.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

// What one panel should look like: its widget path, the text of its frame and its row in the grid.
// The tests walk `kPanels` from top to bottom, so the entries must stay in row order.
struct Panel {
    const char* path;
    const char* title;
    int row;
};

const std::vector<Panel> kPanels = {
    {".main.import", "导入", 0},
    {".main.files", "待处理列表（这里同时支持拖入文件 / 文件夹）", 1},
    {".main.output", "输出目录", 2},
    {".main.options", "参数", 3},
    {".main.run", "执行", 4},
    {".main.log", "日志", 5},
};

class MainWindowTest : public WindowTest {
protected:
    // The base class has to be set up before the window can be opened. Every test of this fixture
    // therefore starts with an open window and default settings.
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
    // Only for `winfo` queries that answer with a number, such as "width" or "y"; `std::stoi`
    // throws on other text and the test fails.
    int winfo(const char* what, const std::string& widget) {
        return std::stoi(interp().call({"winfo", what, widget}).text());
    }
    // Takes Tk's "WIDTHxHEIGHT" form. The `update` is needed because Tk lays widgets out again
    // only when it handles events; without it the sizes read next would still be the old ones.
    void resize(const char* geometry) {
        interp().call({"wm", "geometry", ".", geometry});
        interp().update();
    }
    // Keyed by widget path, so that two snapshots taken around a resize can be compared panel by
    // panel.
    std::map<std::string, int> panel_heights() {
        std::map<std::string, int> heights;
        for (const Panel& panel : kPanels) heights[panel.path] = winfo("height", panel.path);
        return heights;
    }
    std::string text_of(const std::string& widget) {
        return interp().call({widget, "cget", "-text"}).text();
    }
};

TEST_F(MainWindowTest, PanelsStandInOrderWithTheirTitles) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.path);
        EXPECT_EQ(text_of(panel.path), panel.title);
        const std::vector<tcl::TclObj> info = interp().call({"grid", "info", panel.path}).elements();
        std::map<std::string, std::string> options;
        // `grid info` gives one flat list of names and values in turn, such as "-row 1 -column 0",
        // so the loop takes two elements a step. The condition `i + 1 < size` keeps it from
        // reading past the end.
        for (size_t i = 0; i + 1 < info.size(); i += 2) options[info[i].text()] = info[i + 1].text();
        // An option missing from the answer reads as an empty string here, which fails the
        // comparison instead of throwing.
        EXPECT_EQ(options["-row"], std::to_string(panel.row));
        EXPECT_EQ(options["-column"], "0");
    }
    // Top to bottom on the screen, each below the previous one.
    int previous_bottom = 0;
    for (const Panel& panel : kPanels) {
        // `y` counts from the top of the parent. All panels are children of `.main`, so their
        // values can be compared directly.
        const int top = winfo("y", panel.path);
        EXPECT_GE(top, previous_bottom) << panel.path;
        previous_bottom = top + winfo("height", panel.path);
    }
}

TEST_F(MainWindowTest, ButtonsAndHintsCarryTheirTexts) {
    const std::vector<std::pair<const char*, const char*>> texts = {
        {ADD_FILES_BUTTON, "添加文件"},
        {ADD_FOLDER_BUTTON, "添加文件夹"},
        {REMOVE_BUTTON, "移除选中"},
        {CLEAR_BUTTON, "清空列表"},
        {".main.files.hint", "可拖入图片文件或整个文件夹；支持 PNG / JPG / TIFF / WEBP / BMP"},
        {CHOOSE_OUTPUT_BUTTON, "选择目录"},
        {".main.output.hint", "默认跟随首个导入路径自动生成；你手动选目录后，本次运行将锁定为手动路径。"},
        {".main.options.mode_label", "处理模式"},
        {".main.options.format_label", "输出格式"},
        {".main.options.threshold_label", "阈值"},
        {".main.options.threshold.hint", "建议 10~30"},
        {".main.options.color_label", "指定底色"},
        {".main.options.color.pick", "取色"},
        {".main.options.color.hint", "仅在“去指定颜色底”时生效，例如 #FFFFFF / #000000"},
        {START_BUTTON, "开始处理"},
        {".main.run.open_output", "打开输出目录"},
    };
    for (const auto& [widget, text] : texts) EXPECT_EQ(text_of(widget), text) << widget;

    // The answer is the text of a Tcl list. Building the expected text through `TclObj::list`
    // gives it the same quoting as Tk's own; the plain format names below need none.
    EXPECT_EQ(interp().call({app().mode_cb(), "cget", "-values"}).text(),
              tcl::TclObj::list({"自动（优先保留原透明）", "仅保留原透明", "去白底", "去黑底", "去指定颜色底"})
                  .text());
    EXPECT_EQ(interp().call({app().format_cb(), "cget", "-values"}).text(), "PNG TIFF");
}

TEST_F(MainWindowTest, ExtraHeightGoesThreeQuartersToTheListAndOneQuarterToTheLog) {
    // Both heights lie above the minimum of 760, so neither request is cut off and the window
    // grows by exactly 200 pixels.
    resize("1000x800");
    const std::map<std::string, int> before = panel_heights();
    resize("1000x1000");
    const std::map<std::string, int> after = panel_heights();

    const int list_growth = after.at(".main.files") - before.at(".main.files");
    const int log_growth = after.at(".main.log") - before.at(".main.log");
    // No pixel may be lost: the two shares add up to 200 exactly. Each share alone, 150 and 50,
    // may be one pixel off through rounding.
    EXPECT_EQ(list_growth + log_growth, 200);
    EXPECT_NEAR(list_growth, 150, 1);
    EXPECT_NEAR(log_growth, 50, 1);
    for (const char* fixed : {".main.import", ".main.output", ".main.options", ".main.run"}) {
        EXPECT_EQ(after.at(fixed), before.at(fixed)) << fixed;
    }
}

TEST_F(MainWindowTest, ExtraWidthWidensTheStretchingColumns) {
    // Both widths are above the minimum of 980, so the window gains 400 pixels. A widget that
    // stretches alone takes all of them, while two columns with equal shares get 200 each.
    resize("1000x800");
    const int bar = winfo("width", app().progressbar());
    const int entry = winfo("width", ".main.output.dir");
    const int mode = winfo("width", app().mode_cb());
    const int format = winfo("width", app().format_cb());
    resize("1400x800");
    EXPECT_EQ(winfo("width", app().progressbar()) - bar, 400);
    EXPECT_EQ(winfo("width", ".main.output.dir") - entry, 400);
    EXPECT_NEAR(winfo("width", app().mode_cb()) - mode, 200, 1);  // shares with the format column
    // The format column widens too, but the list inside it keeps its size.
    EXPECT_EQ(winfo("width", app().format_cb()), format);
    // The ImageMagick text stays at the right end of its panel.
    const std::string label = ".main.import.magick_status";
    // What is left of the panel to the right of the label. With a panel 900 wide and a label 290
    // wide at x 600, that is 10. The gap has to be the same at both window widths.
    const int right_gap = winfo("width", ".main.import") - winfo("x", label) - winfo("width", label);
    resize("1000x800");
    EXPECT_EQ(winfo("width", ".main.import") - winfo("x", label) - winfo("width", label), right_gap);
}

TEST_F(MainWindowTest, WindowCannotShrinkBelowItsMinimum) {
    EXPECT_EQ(interp().call({"wm", "minsize", "."}).text(), "980 760");
    // Smaller than the minimum in both directions, so width and height are each held back.
    resize("500x300");
    EXPECT_GE(winfo("width", "."), 980);
    EXPECT_GE(winfo("height", "."), 760);
}

TEST_F(MainWindowTest, TabVisitsTheControlsInTableOrder) {
    // The colour entry is visited only while it is editable, in the specified-colour mode.
    app().mode_var().set(MODE_REMOVE_COLOR);
    // Setting the variable from code generates no `<<ComboboxSelected>>` event, so the entry's
    // state is refreshed by a direct call.
    app()._refresh_custom_color_state();
    const std::vector<std::string> expected = {
        ADD_FILES_BUTTON, ADD_FOLDER_BUTTON, REMOVE_BUTTON, CLEAR_BUTTON, PREVIEW_BUTTON, app().file_listbox(),
        ".main.output.dir", CHOOSE_OUTPUT_BUTTON, app().mode_cb(), app().format_cb(),
        ".main.options.threshold.value", app().color_entry(), ".main.options.color.pick",
        START_BUTTON, ".main.run.open_output",
    };
    std::vector<std::string> visited = {expected.front()};
    // `tk_focusNext` wraps round, so a full tour ends when the first control comes up again.
    // Should the chain never return there, the size limit stops the loop a few entries past the
    // expected 15, and the comparison below then shows the path taken.
    for (;;) {
        const std::string next = interp().call({"tk_focusNext", visited.back()}).text();
        if (next == expected.front() || visited.size() > expected.size() + 5) break;
        visited.push_back(next);
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(MainWindowTest, OpensReadyWithOneLogLineAndDefaults) {
    EXPECT_EQ(interp().call({"wm", "title", "."}).text(), APP_TITLE);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"软件已就绪。"});
    EXPECT_EQ(interp().call({app().log_text(), "cget", "-state"}).text(), "disabled");
    EXPECT_EQ(app().status_var().get(), "就绪");
    // Compared as a number, since Tcl may write zero as "0" or "0.0". The next line reads the bar
    // itself, which shows that variable and widget agree.
    EXPECT_DOUBLE_EQ(std::stod(app().progress_var().get()), 0.0);
    EXPECT_DOUBLE_EQ(std::stod(interp().call({app().progressbar(), "cget", "-value"}).text()), 0.0);
    EXPECT_EQ(app().mode_var().get(), "自动（优先保留原透明）");
    EXPECT_EQ(app().threshold_var().get(), "20");
    EXPECT_EQ(app().output_format_var().get(), "PNG");
    EXPECT_EQ(app().custom_color_var().get(), "#FFFFFF");
    EXPECT_EQ(app().output_dir_var().get(), "");
    EXPECT_TRUE(listed_rows().empty());
    EXPECT_FALSE(app().running());
    EXPECT_EQ(interp().call({app().color_preview(), "cget", "-background"}).text(), "#FFFFFF");
    // Without a settings file: the default geometry, or taller when the controls need it.
    EXPECT_EQ(winfo("width", "."), 1080);
    EXPECT_GE(winfo("height", "."), 780);
}

// The parameter says whether the engine found ImageMagick.
class MagickStatusTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MagickStatusTest, ToolbarSaysWhetherImageMagickWasFound) {
    const bool found = GetParam();
    // `std::nullopt` alone has no common type with a path, so the first branch names the optional
    // type for both.
    open_window(found ? std::optional<std::filesystem::path>("/opt/im/magick") : std::nullopt);
    const char* expected = found ? "特殊 TIFF 兼容：已检测到 ImageMagick"
                                 : "特殊 TIFF 兼容：未检测到 ImageMagick（普通图片不影响）";
    EXPECT_EQ(app().magick_var().get(), expected);
    EXPECT_EQ(app()._magick_status_text(), expected);
}

INSTANTIATE_TEST_SUITE_P(FoundAndMissing, MagickStatusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
                             // Gives the two instances readable names in the test report in place
                             // of their index.
                             return param_info.param ? "Found" : "Missing";
                         });

}  // namespace
}  // namespace vitrell::testing
