// The window as it opens: panels, texts, how extra room is shared, the minimum size, Tab order
// and the start state.

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/option_texts.hpp"
#include "engine/options.hpp"
#include "support/temp_dir.hpp"
#include "ui/app_title.hpp"
#include "ui/preview_window.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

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
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
    int winfo(const char* what, const std::string& widget) {
        return std::stoi(interp().call({"winfo", what, widget}).text());
    }
    void resize(const char* geometry) {
        interp().call({"wm", "geometry", ".", geometry});
        interp().update();
    }
    std::map<std::string, int> panel_heights() {
        std::map<std::string, int> heights;
        for (const Panel& panel : kPanels) heights[panel.path] = winfo("height", panel.path);
        return heights;
    }
    std::string text_of(const std::string& widget) { return option_of(widget, "-text"); }
    // The options the grid placed `widget` with, by name ("-row", "-column", ...).
    std::map<std::string, std::string> grid_options(const std::string& widget) {
        const std::vector<tcl::TclObj> info = interp().call({"grid", "info", widget}).elements();
        std::map<std::string, std::string> options;
        for (size_t i = 0; i + 1 < info.size(); i += 2) options[info[i].text()] = info[i + 1].text();
        return options;
    }
    // The widgets of one class below `window`, in the order Tk lists them.
    std::vector<std::string> widgets_of_class(const std::string& window, std::string_view widget_class) {
        std::vector<std::string> found;
        for (const tcl::TclObj& child : interp().call({"winfo", "children", window}).elements()) {
            if (interp().call({"winfo", "class", child}).text() == widget_class) found.push_back(child.text());
            for (std::string& below : widgets_of_class(child.text(), widget_class)) found.push_back(std::move(below));
        }
        return found;
    }
};

TEST_F(MainWindowTest, PanelsStandInOrderWithTheirTitles) {
    for (const Panel& panel : kPanels) {
        SCOPED_TRACE(panel.path);
        EXPECT_EQ(text_of(panel.path), panel.title);
        std::map<std::string, std::string> options = grid_options(panel.path);
        EXPECT_EQ(options["-row"], std::to_string(panel.row));
        EXPECT_EQ(options["-column"], "0");
    }
    // Top to bottom on the screen, each below the previous one.
    int previous_bottom = 0;
    for (const Panel& panel : kPanels) {
        const int top = winfo("y", panel.path);
        EXPECT_GE(top, previous_bottom) << panel.path;
        previous_bottom = top + winfo("height", panel.path);
    }
}

// Each button, found by the text the user reads on it, does what that text says.
TEST_F(MainWindowTest, EachButtonDoesWhatItsTextSays) {
    // Every dialog answers "cancel"; the list holds one selected row and the colour mode is on, so
    // that removing and picking have something to act on.
    TempDir temp;
    write_file(temp / "a.png", "not an image");
    answer_open_files({temp / "a.png"});
    press(ADD_FILES_BUTTON);
    interp().call({FILE_LIST, "selection", "set", 0});
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_custom_color));
    set_shown(BACKGROUND_LIST, batch::background_label(batch::BackgroundChoice::color));
    set_shown(OUTPUT_FIELD, "");
    interp().call({"set", "::test::calls", ""});

    const struct {
        const char* text;
        const char* dialog;  // the dialog or message box it opens, and that one's title or message
        std::string title_or_message;
        const char* log_line;  // the line it logs; nullptr: none
        size_t rows_left;
        const char* window = nullptr;  // the window of its own it opens; nullptr: none
        const char* button = nullptr;  // which one, where two carry the text
    } cases[] = {
        {"停止", nullptr, "", nullptr, 1},  // no run is going: it is disabled and does nothing
        {"重新处理", nullptr, "", nullptr, 1},  // no run has written anything: disabled as well
        {"预览", nullptr, "", nullptr, 1, ui::PREVIEW_WINDOW},
        {"添加文件", "tk_getOpenFile", "选择图片文件", nullptr, 1},
        {"添加文件夹", "tk_chooseDirectory", "选择图片文件夹", nullptr, 1},
        {"选择目录", "tk_chooseDirectory", "选择输出目录", nullptr, 1},
        {"取色", "tk_chooseColor", "选择要去掉的底色", nullptr, 1, nullptr, PICK_COLOR_BUTTON},
        {"取色", "tk_chooseColor", "选择背景颜色", nullptr, 1, nullptr, PICK_BACKGROUND_BUTTON},
        {"打开输出目录", "tk_messageBox", "当前还没有可打开的输出目录。", nullptr, 1},
        {"移除选中", nullptr, "", nullptr, 0},
        {"开始处理", "tk_messageBox", "请先添加要处理的图片。", nullptr, 0},
        {"清空列表", nullptr, "", "已清空待处理列表。", 0},
    };
    std::vector<std::string> buttons = widgets_of_class(".", "TButton");
    EXPECT_EQ(buttons.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> carrying;
        for (const std::string& button : buttons) {
            if (text_of(button) == c.text && (!c.button || button == c.button)) carrying.push_back(button);
        }
        ASSERT_EQ(carrying.size(), 1u);
        const size_t calls_before = dialog_calls().size();
        const size_t lines_before = log_lines().size();

        press(carrying.front().c_str());

        const std::vector<DialogCall> calls = dialog_calls();
        if (c.dialog == nullptr) {
            EXPECT_EQ(calls.size(), calls_before);
        } else {
            ASSERT_EQ(calls.size(), calls_before + 1);
            EXPECT_EQ(calls.back().command, c.dialog);
            const char* option = std::string_view(c.dialog) == "tk_messageBox" ? "-message" : "-title";
            EXPECT_EQ(calls.back().option(option), c.title_or_message);
        }
        const std::vector<std::string> lines = log_lines();
        EXPECT_EQ(lines.size(), lines_before + (c.log_line ? 1 : 0));
        if (c.log_line) {
            EXPECT_EQ(lines.back(), c.log_line);
        }
        EXPECT_EQ(listed_rows().size(), c.rows_left);
        if (c.window) {
            EXPECT_EQ(interp().call({"winfo", "exists", c.window}).text(), "1");
        }
    }
}

TEST_F(MainWindowTest, HintsAndLabelsCarryTheirTexts) {
    const std::vector<std::pair<const char*, const char*>> texts = {
        {".main.files.hint", "可拖入图片文件或整个文件夹；支持 PNG / JPG / TIFF / WEBP / BMP"},
        {".main.output.hint", "默认跟随首个导入路径自动生成；你手动选目录后，本次运行将锁定为手动路径。"},
        {".main.options.mode_label", "处理模式"},
        {".main.options.format_label", "输出格式"},
        {".main.options.threshold_label", "阈值"},
        {".main.options.threshold.hint", "建议 10~30"},
        {".main.options.color_label", "指定底色"},
        {".main.options.color.hint", "仅在“去指定颜色底”时生效，例如 #FFFFFF / #000000"},
        {".main.options.refine_label", "优化"},
        {".main.options.refinements.custom.edges_label", "边缘"},
        {CLEAR_HOLES_BOX, "同时清除封闭区域内的背景"},
        {UNEVEN_BACKGROUND_BOX, "背景不均匀（扫描件、渐变、阴影）"},
    };
    for (const auto& [widget, text] : texts) EXPECT_EQ(text_of(widget), text) << widget;

    EXPECT_EQ(option_of(MODE_LIST, "-values"),
              tcl::TclObj::list({"自动（优先保留原透明）", "仅保留原透明", "去白底", "去黑底", "去指定颜色底"})
                  .text());
    EXPECT_EQ(option_of(FORMAT_LIST, "-values"), "PNG TIFF WebP JPEG");
    EXPECT_EQ(option_of(REFINE_LIST, "-values"), tcl::TclObj::list({"关闭", "自动", "自定义"}).text());
    EXPECT_EQ(option_of(EDGE_LIST, "-values"), tcl::TclObj::list({"硬边", "柔和（去色边）"}).text());
}

// The refinements take a row of their own below the colour's; every other field keeps its cell.
TEST_F(MainWindowTest, RefinementsHaveTheParametersPanelsThirdRow) {
    const struct {
        const char* widget;
        const char* row;
        const char* column;
        const char* columnspan;
    } cells[] = {
        {".main.options.mode_label", "0", "0", "1"}, {MODE_LIST, "0", "1", "1"},
        {".main.options.format_label", "0", "2", "1"}, {FORMAT_LIST, "0", "3", "1"},
        {".main.options.threshold_label", "0", "4", "1"}, {".main.options.threshold", "0", "5", "1"},
        {".main.options.color_label", "1", "0", "1"}, {".main.options.color", "1", "1", "5"},
        {".main.options.refine_label", "2", "0", "1"}, {".main.options.refinements", "2", "1", "5"},
    };
    for (const auto& cell : cells) {
        std::map<std::string, std::string> options = grid_options(cell.widget);
        EXPECT_EQ(options["-row"], cell.row) << cell.widget;
        EXPECT_EQ(options["-column"], cell.column) << cell.widget;
        EXPECT_EQ(options["-columnspan"], cell.columnspan) << cell.widget;
    }
    // Left to right: the choice, then for the user's own pick the edge list and the two check boxes.
    pick_from_list(REFINE_LIST, "自定义");
    EXPECT_LT(winfo("rootx", REFINE_LIST), winfo("rootx", EDGE_LIST));
    EXPECT_LT(winfo("x", EDGE_LIST), winfo("x", CLEAR_HOLES_BOX));
    EXPECT_LT(winfo("x", CLEAR_HOLES_BOX), winfo("x", UNEVEN_BACKGROUND_BOX));
    EXPECT_GT(winfo("rooty", EDGE_LIST), winfo("rooty", COLOR_ENTRY));
}

// The preview's button and the folder opener belong to other parts, yet each sits in the row of
// buttons of the panel that keeps a place for it, right after that panel's last button.
TEST_F(MainWindowTest, ButtonsOfOtherPartsSitRightAfterTheButtonsOfTheirPanels) {
    const struct {
        const char* button;
        const char* left_neighbour;
        const char* column;
    } places[] = {
        {PREVIEW_BUTTON, CLEAR_BUTTON, "4"},
        {OPEN_OUTPUT_BUTTON, STOP_BUTTON, "4"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.button);
        std::map<std::string, std::string> options = grid_options(place.button);
        EXPECT_EQ(options["-row"], "0");
        EXPECT_EQ(options["-column"], place.column);
        EXPECT_EQ(winfo("rooty", place.button), winfo("rooty", place.left_neighbour));
        EXPECT_GT(winfo("x", place.button), winfo("x", place.left_neighbour) + winfo("width", place.left_neighbour));
    }
    // The ImageMagick note stays after the preview's button.
    EXPECT_GT(winfo("x", MAGICK_NOTE), winfo("x", PREVIEW_BUTTON) + winfo("width", PREVIEW_BUTTON));
}

TEST_F(MainWindowTest, ExtraHeightGoesThreeQuartersToTheListAndOneQuarterToTheLog) {
    resize("1000x800");
    const std::map<std::string, int> before = panel_heights();
    resize("1000x1000");
    const std::map<std::string, int> after = panel_heights();

    const int list_growth = after.at(".main.files") - before.at(".main.files");
    const int log_growth = after.at(".main.log") - before.at(".main.log");
    EXPECT_EQ(list_growth + log_growth, 200);
    EXPECT_NEAR(list_growth, 150, 1);
    EXPECT_NEAR(log_growth, 50, 1);
    for (const char* fixed : {".main.import", ".main.output", ".main.options", ".main.run"}) {
        EXPECT_EQ(after.at(fixed), before.at(fixed)) << fixed;
    }
}

TEST_F(MainWindowTest, ExtraWidthWidensTheStretchingColumns) {
    resize("1000x800");
    const int bar = winfo("width", PROGRESS_BAR);
    const int entry = winfo("width", OUTPUT_FIELD);
    const int mode = winfo("width", MODE_LIST);
    const int format = winfo("width", FORMAT_LIST);
    resize("1400x800");
    EXPECT_EQ(winfo("width", PROGRESS_BAR) - bar, 400);
    EXPECT_EQ(winfo("width", OUTPUT_FIELD) - entry, 400);
    EXPECT_NEAR(winfo("width", MODE_LIST) - mode, 200, 1);  // shares with the format column
    EXPECT_EQ(winfo("width", FORMAT_LIST), format);
    // The ImageMagick text stays at the right end of its panel.
    const std::string label = MAGICK_NOTE;
    const int right_gap = winfo("width", ".main.import") - winfo("x", label) - winfo("width", label);
    resize("1000x800");
    EXPECT_EQ(winfo("width", ".main.import") - winfo("x", label) - winfo("width", label), right_gap);
}

TEST_F(MainWindowTest, WindowCannotShrinkBelowItsMinimum) {
    EXPECT_EQ(interp().call({"wm", "minsize", "."}).text(), "980 760");
    resize("500x300");
    EXPECT_GE(winfo("width", "."), 980);
    EXPECT_GE(winfo("height", "."), 760);
}

// The entries and the boxes that depend on another choice are visited only while it enables them.
TEST_F(MainWindowTest, TabVisitsTheControlsInTableOrder) {
    const auto visited_from = [&](const std::string& first) {
        std::vector<std::string> visited = {first};
        for (;;) {
            const std::string next = interp().call({"tk_focusNext", visited.back()}).text();
            if (next == first || visited.size() > 40) break;
            visited.push_back(next);
        }
        return visited;
    };
    // The colour entry only in the specified-colour mode, the edge list and its boxes only for the
    // user's own pick of refinements.
    interp().call({MODE_LIST, "set", batch::mode_label(Mode::remove_custom_color)});
    interp().call({"event", "generate", MODE_LIST, "<<ComboboxSelected>>"});
    interp().call({REFINE_LIST, "set", "自定义"});
    interp().call({"event", "generate", REFINE_LIST, "<<ComboboxSelected>>"});
    interp().update();
    EXPECT_EQ(visited_from(ADD_FILES_BUTTON), (std::vector<std::string>{
        ADD_FILES_BUTTON, ADD_FOLDER_BUTTON, REMOVE_BUTTON, CLEAR_BUTTON, PREVIEW_BUTTON, FILE_LIST,
        OUTPUT_FIELD, CHOOSE_OUTPUT_BUTTON, KEEP_FOLDERS_BOX, MODE_LIST, FORMAT_LIST,
        THRESHOLD_FIELD, COLOR_ENTRY, PICK_COLOR_BUTTON,
        REFINE_LIST, EDGE_LIST, CLEAR_HOLES_BOX, UNEVEN_BACKGROUND_BOX,
        BACKGROUND_LIST, PICK_BACKGROUND_BUTTON, COMPRESSION_LIST, TRIM_BOX, CANVAS_BOX,
        START_BUTTON, OPEN_OUTPUT_BUTTON,
    }));
    // The background's colour with a colour chosen, the quality (and no compression) with a lossy
    // format, the margin and the canvas's size and enlarging with their boxes ticked.
    interp().call({BACKGROUND_LIST, "set", batch::background_label(batch::BackgroundChoice::color)});
    interp().call({"event", "generate", BACKGROUND_LIST, "<<ComboboxSelected>>"});
    interp().call({FORMAT_LIST, "set", "JPEG"});
    interp().call({"event", "generate", FORMAT_LIST, "<<ComboboxSelected>>"});
    interp().call({TRIM_BOX, "invoke"});
    interp().call({CANVAS_BOX, "invoke"});
    EXPECT_EQ(visited_from(BACKGROUND_LIST), (std::vector<std::string>{
        BACKGROUND_LIST, BACKGROUND_ENTRY, PICK_BACKGROUND_BUTTON, QUALITY_LIST, TRIM_BOX, MARGIN_ENTRY,
        CANVAS_BOX, CANVAS_ENTRY, ENLARGE_BOX, START_BUTTON, OPEN_OUTPUT_BUTTON, ADD_FILES_BUTTON,
        ADD_FOLDER_BUTTON, REMOVE_BUTTON, CLEAR_BUTTON, PREVIEW_BUTTON, FILE_LIST, OUTPUT_FIELD,
        CHOOSE_OUTPUT_BUTTON, KEEP_FOLDERS_BOX, MODE_LIST, FORMAT_LIST, THRESHOLD_FIELD, COLOR_ENTRY,
        PICK_COLOR_BUTTON, REFINE_LIST, EDGE_LIST, CLEAR_HOLES_BOX, UNEVEN_BACKGROUND_BOX,
    }));
}

TEST_F(MainWindowTest, OpensReadyWithOneLogLineAndDefaults) {
    EXPECT_EQ(interp().call({"wm", "title", "."}).text(), APP_TITLE);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"软件已就绪。"});
    EXPECT_EQ(option_of(LOG_TEXT, "-state"), "disabled");
    EXPECT_EQ(shown(STATUS_LINE), "就绪");
    EXPECT_DOUBLE_EQ(std::stod(shown(PROGRESS_BAR)), 0.0);
    EXPECT_DOUBLE_EQ(std::stod(option_of(PROGRESS_BAR, "-value")), 0.0);
    EXPECT_EQ(shown(MODE_LIST), "自动（优先保留原透明）");
    EXPECT_EQ(shown(THRESHOLD_FIELD), "20");
    EXPECT_EQ(shown(FORMAT_LIST), "PNG");
    EXPECT_EQ(shown(COLOR_ENTRY), "#FFFFFF");
    EXPECT_EQ(shown(EDGE_LIST), "硬边");
    EXPECT_FALSE(ticked(CLEAR_HOLES_BOX));
    EXPECT_FALSE(ticked(UNEVEN_BACKGROUND_BOX));
    EXPECT_EQ(shown(OUTPUT_FIELD), "");
    EXPECT_TRUE(listed_rows().empty());
    EXPECT_EQ(option_of(COLOR_SWATCH, "-background"), "#FFFFFF");
    // Without a settings file: the default geometry, or taller when the controls need it.
    EXPECT_EQ(winfo("width", "."), 1080);
    EXPECT_GE(winfo("height", "."), 780);
}

// What the engine found of ImageMagick, and what the toolbar says of it.
struct MagickStatusCase {
    const char* name;
    std::optional<std::filesystem::path> magick_path;
    const char* expected;
};

class MagickStatusTest : public WindowTest, public ::testing::WithParamInterface<MagickStatusCase> {};

TEST_P(MagickStatusTest, ToolbarSaysWhetherAndWhichImageMagickWasFound) {
    open_window(GetParam().magick_path);
    EXPECT_EQ(interp().call({MAGICK_NOTE, "cget", "-text"}).text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FoundAndMissing, MagickStatusTest,
    ::testing::Values(MagickStatusCase{"Found", "/opt/im/magick", "特殊 TIFF 兼容：已检测到 ImageMagick"},
#ifndef _WIN32
                      // Only found where the system has no converter of that name of its own.
                      MagickStatusCase{"Version6Found", "/usr/bin/convert",
                                       "特殊 TIFF 兼容：已检测到 ImageMagick 6（convert）"},
#endif
                      MagickStatusCase{"Missing", std::nullopt, "特殊 TIFF 兼容：未检测到 ImageMagick（普通图片不影响）"}),
    [](const ::testing::TestParamInfo<MagickStatusCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vitrell::testing
