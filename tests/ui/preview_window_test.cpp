// The preview window on a real Tk: opened from the job list, it shows the run's own result,
// follows the option fields and writes its slider and picked colours back into them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <tk.h>

#include "batch/edits_file.hpp"
#include "batch/option_texts.hpp"
#include "batch/result_notes.hpp"
#include "engine/codecs/image_readers.hpp"
#include "engine/options.hpp"
#include "engine/processor.hpp"
#include "engine/view_render.hpp"
#include "platform/utf8_path.hpp"
#include "support/cli_run.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/pixel_comparison.hpp"
#include "support/temp_dir.hpp"
#include "ui/look_colours.hpp"
#include "ui/preview_launcher.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// A near-white background with a black band along the bottom, a teal block on the left edge and a
// red disc in the middle: each mode removes something different.
RgbaImage scene(uint32_t width, uint32_t height) {
    RgbaImage image = solid_rgba(width, height, {250, 250, 250, 255});
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            if (y >= height - height / 6) set_pixel(image, x, y, {0, 0, static_cast<uint8_t>(x % 3), 255});
            if (x < width / 5 && y > height / 4 && y < height / 2) set_pixel(image, x, y, {20, 160, 150, 255});
            const long long dx = static_cast<long long>(x) - width / 2;
            const long long dy = static_cast<long long>(y) - height / 2;
            if (dx * dx + dy * dy < static_cast<long long>(height / 4) * (height / 4)) {
                set_pixel(image, x, y, {200, 30, 30, 255});
            }
        }
    }
    return image;
}

// A grey ramp from white: a higher threshold removes more of it.
RgbaImage grey_ramp() {
    RgbaImage ramp(100, 20);
    for (uint32_t y = 0; y < 20; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            const auto level = static_cast<uint8_t>(255 - x);
            set_pixel(ramp, x, y, {level, level, level, 255});
        }
    }
    return ramp;
}

class PreviewWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }

    fs::path write_image(const std::string& name, const RgbaImage& image) {
        write_file(temp / name, make_png(image));
        return fs::canonical(temp / name);
    }
    void add(const std::vector<fs::path>& files) {
        answer_open_files(files);
        press(ADD_FILES_BUTTON);
    }
    void open_preview_on_row(int row) {
        interp().call({FILE_LIST, "selection", "clear", 0, "end"});
        interp().call({FILE_LIST, "selection", "set", row});
        press(PREVIEW_BUTTON);
        interp().update();
    }
    std::string text_of(const char* label) {
        return interp().call({"set", interp().call({label, "cget", "-textvariable"})}).text();
    }
    std::string stage() { return text_of(ui::PREVIEW_STAGE_LABEL); }
    void wait_for_stage(std::string_view wanted) {
        ASSERT_TRUE(pump_until([&] { return stage() == wanted; })) << "stage stayed " << stage();
        interp().update();  // the redraw waits for an idle moment
    }
    // Every text the stage label shows from now on, in order.
    void record_stages() {
        interp().call({"set", "::test::stages", ""});
        interp().call({"trace", "add", "variable", interp().call({ui::PREVIEW_STAGE_LABEL, "cget", "-textvariable"}),
                       "write", "apply {{name1 name2 op} {lappend ::test::stages [set $name1]}}"});
    }
    // Repeated writes of the same text count once.
    std::vector<std::string> stages_seen() {
        std::vector<std::string> seen;
        for (const tcl::TclObj& text : interp().call({"set", "::test::stages"}).elements()) {
            if (seen.empty() || seen.back() != text.text()) seen.push_back(text.text());
        }
        return seen;
    }
    ImageSize view_size(const char* canvas) {
        return {static_cast<uint32_t>(std::stoul(interp().call({"winfo", "width", canvas}).text())),
                static_cast<uint32_t>(std::stoul(interp().call({"winfo", "height", canvas}).text()))};
    }
    // The pixels the view's photo image holds now.
    RgbaImage shown_pixels(const char* canvas) {
        const std::string photo = interp().call({canvas, "itemcget", "view", "-image"}).text();
        Tk_PhotoHandle handle = Tk_FindPhoto(interp().raw(), photo.c_str());
        EXPECT_NE(handle, nullptr);
        Tk_PhotoImageBlock block;
        Tk_PhotoGetImage(handle, &block);
        RgbaImage pixels(static_cast<uint32_t>(block.width), static_cast<uint32_t>(block.height));
        for (uint32_t y = 0; y < pixels.height(); ++y) {
            for (uint32_t x = 0; x < pixels.width(); ++x) {
                const unsigned char* p = block.pixelPtr + y * static_cast<uint32_t>(block.pitch) + x * static_cast<uint32_t>(block.pixelSize);
                set_pixel(pixels, x, y, {p[block.offset[0]], p[block.offset[1]], p[block.offset[2]], p[block.offset[3]]});
            }
        }
        return pixels;
    }
    // What the result view must show for `expected` when the image is fitted into it.
    RgbaImage fitted_view_of(const RgbaImage& expected) {
        const ImageSize view = view_size(ui::PREVIEW_RESULT_VIEW);
        const ImageSize full{expected.width(), expected.height()};
        RgbaImage drawn(view.width, view.height);
        render_view(expected, full, fit_placement(full, view_size(ui::PREVIEW_ORIGINAL_VIEW)), drawn);
        return drawn;
    }
    void click(const char* canvas, double x, double y) {
        const std::string at_x = std::to_string(std::lround(x));
        const std::string at_y = std::to_string(std::lround(y));
        interp().call({"event", "generate", canvas, "<ButtonPress-1>", "-x", at_x, "-y", at_y});
        interp().call({"event", "generate", canvas, "<ButtonRelease-1>", "-x", at_x, "-y", at_y});
        interp().update();
    }

    TempDir temp;
};

TEST_F(PreviewWindowTest, ButtonSitsBesideTheListButtonsAndOpensTheSelectedRow) {
    const std::string info = interp().call({"grid", "info", PREVIEW_BUTTON}).text();
    EXPECT_NE(info.find("-column 4"), std::string::npos) << info;
    EXPECT_EQ(interp().call({PREVIEW_BUTTON, "cget", "-text"}).text(), "预览");

    press(PREVIEW_BUTTON);  // nothing listed: nothing to show
    EXPECT_EQ(interp().call({"winfo", "exists", ui::PREVIEW_WINDOW}).text(), "0");

    add({write_image("a.png", scene(40, 30)), write_image("b.png", scene(40, 30))});
    open_preview_on_row(1);
    EXPECT_EQ(text_of(ui::PREVIEW_FILE_LABEL), "2 / 2  b.png");
    EXPECT_EQ(interp().call({"winfo", "viewable", ui::PREVIEW_WINDOW}).text(), "1");
}

TEST_F(PreviewWindowTest, DoubleClickOnARowOpensIt) {
    add({write_image("a.png", scene(40, 30)), write_image("b.png", scene(40, 30))});
    const std::string list = FILE_LIST;
    const std::vector<tcl::TclObj> box = interp().call({list, "bbox", 1}).elements();
    const std::string y = std::to_string(std::stoi(box[1].text()) + 2);
    for (int press_count = 0; press_count < 2; ++press_count) {
        interp().call({"event", "generate", list, "<ButtonPress-1>", "-x", 10, "-y", y});
        interp().call({"event", "generate", list, "<ButtonRelease-1>", "-x", 10, "-y", y});
    }
    interp().update();
    ASSERT_EQ(interp().call({"winfo", "exists", ui::PREVIEW_WINDOW}).text(), "1");
    EXPECT_EQ(text_of(ui::PREVIEW_FILE_LABEL), "2 / 2  b.png");
}

// For every mode the result view shows the file the run writes, drawn as the view draws images;
// switching the mode in the main window redraws it.
TEST_F(PreviewWindowTest, ResultIsTheRunsOutputInEveryMode) {
    const fs::path source = write_image("scene.png", scene(120, 90));
    add({source});
    set_shown(OUTPUT_FIELD, path_to_utf8(temp / "out"));
    set_shown(COLOR_ENTRY, "#14A096");
    set_shown(THRESHOLD_FIELD, "25");
    open_preview_on_row(0);
    for (const std::string_view mode : batch::mode_labels()) {
        SCOPED_TRACE(std::string(mode));
        set_shown(MODE_LIST, mode);
        press(START_BUTTON);
        wait_for_run_end();
        wait_for_stage(ui::PREVIEW_FULL_TEXT);
        const DecodedImage written = read_image_file(temp / "out" / "scene.png");
        EXPECT_TRUE(same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), fitted_view_of(written.rgba)));
        fs::remove(temp / "out" / "scene.png");
    }
}

TEST_F(PreviewWindowTest, ALargePhotoShowsTheReducedResultFirstThenTheFullOne) {
    // 24 megapixels; flat areas keep the file quick to write and read.
    RgbaImage photo = solid_rgba(6000, 4000, {255, 255, 255, 255});
    for (uint32_t y = 1000; y < 3000; ++y) {
        for (uint32_t x = 1500; x < 4500; ++x) set_pixel(photo, x, y, {30, 60, 90, 255});
    }
    add({write_image("photo.png", photo)});
    const std::vector<std::string> reduced_then_full = {std::string(ui::PREVIEW_REDUCED_TEXT),
                                                        std::string(ui::PREVIEW_FULL_TEXT)};
    // Pressing the button opens the window at once; the file is read in the background.
    interp().call({FILE_LIST, "selection", "set", 0});
    press(PREVIEW_BUTTON);
    EXPECT_EQ(stage(), ui::PREVIEW_LOADING_TEXT);
    record_stages();
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(stages_seen(), reduced_then_full);
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "透明像素 75.0%");

    // A threshold change answers with the reduced result first as well.
    record_stages();
    set_shown(THRESHOLD_FIELD, "40");
    interp().update();  // the change is taken in once the loop is idle
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(stages_seen(), reduced_then_full);
}

TEST_F(PreviewWindowTest, ThresholdChangesRedrawAndTheSliderWritesBack) {
    add({write_image("ramp.png", grey_ramp())});
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_white));
    set_shown(THRESHOLD_FIELD, "10");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    const std::string share_before = text_of(ui::PREVIEW_SHARE_LABEL);
    const RgbaImage before = shown_pixels(ui::PREVIEW_RESULT_VIEW);

    set_shown(THRESHOLD_FIELD, "50");
    interp().update();
    EXPECT_NE(text_of(ui::PREVIEW_SHARE_LABEL), share_before);
    EXPECT_FALSE(same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), before));
    EXPECT_EQ(std::lround(std::stod(interp().call({ui::PREVIEW_TOLERANCE_SCALE, "get"}).text())), 50);

    interp().call({ui::PREVIEW_TOLERANCE_SCALE, "set", 73.6});
    interp().update();
    EXPECT_EQ(shown(THRESHOLD_FIELD), "74");
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "透明像素 75.0%");  // x 0..74 of 100 columns
}

// A white picture with a dark ring in the middle: the inside of the ring is background the object
// encloses.
RgbaImage ring(uint32_t width, uint32_t height) {
    RgbaImage image = solid_rgba(width, height, {255, 255, 255, 255});
    const long long outer = height / 3;
    const long long inner = height / 5;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const long long dx = static_cast<long long>(x) - width / 2;
            const long long dy = static_cast<long long>(y) - height / 2;
            const long long distance = dx * dx + dy * dy;
            if (distance < outer * outer && distance >= inner * inner) set_pixel(image, x, y, {40, 30, 20, 255});
        }
    }
    return image;
}

// Each refinement control updates an open preview at once, as the threshold does: the reduced
// result first, then the full one, whose report (holes cleared, a doubtful backdrop) the status
// bar shows as the run's result reports it.
TEST_F(PreviewWindowTest, EveryRefinementChangeRedrawsAndTheStatusShowsWhatTheResultReports) {
    // Above a million pixels, so that every change shows the reduced result first.
    const fs::path source = write_image("ring.png", ring(1200, 1000));
    add({source});
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_white));
    pick_from_list(REFINE_LIST, "自定义");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(option_of(ui::PREVIEW_BACKDROP_LABEL, "-foreground"), ui::NOTE_FOREGROUND);

    const std::vector<std::string> reduced_then_full = {std::string(ui::PREVIEW_REDUCED_TEXT),
                                                        std::string(ui::PREVIEW_FULL_TEXT)};
    const Processor engine(std::nullopt);
    const struct {
        const char* label;
        std::function<void()> act;
        MatteRefinements now;
    } changes[] = {
        {"soft edges", [&] { pick_from_list(EDGE_LIST, "柔和（去色边）"); }, {EdgeMode::soft, false, false}},
        {"clear holes", [&] { press(CLEAR_HOLES_BOX); }, {EdgeMode::soft, true, false}},
        {"uneven background", [&] { press(UNEVEN_BACKGROUND_BOX); }, {EdgeMode::soft, true, true}},
        {"hard edges", [&] { pick_from_list(EDGE_LIST, "硬边"); }, {EdgeMode::hard, true, true}},
        {"holes off", [&] { press(CLEAR_HOLES_BOX); }, {EdgeMode::hard, false, true}},
        {"automatic", [&] { pick_from_list(REFINE_LIST, "自动"); }, {.automatic = true}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.label);
        record_stages();
        change.act();
        interp().update();  // the change is taken in once the loop is idle
        wait_for_stage(ui::PREVIEW_FULL_TEXT);
        EXPECT_EQ(stages_seen(), reduced_then_full);

        const ProcessedImage expected =
            engine.apply_mode(source, {.mode = Mode::remove_white, .refinements = change.now});
        EXPECT_TRUE(same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), fitted_view_of(expected.rgba)));
        EXPECT_EQ(text_of(ui::PREVIEW_HOLES_LABEL), batch::cleared_holes_text(expected.cleared_holes));
        EXPECT_EQ(text_of(ui::PREVIEW_BACKDROP_LABEL), batch::backdrop_note(expected));
    }
}

// A scan: off-white paper darkening by 70 levels towards one corner, with grain, and a pen stroke
// across it.
RgbaImage scan_with_fall_off(uint32_t width, uint32_t height) {
    std::mt19937 random(3);
    std::normal_distribution<double> grain(0.0, 3.0);
    RgbaImage image(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const double shade = 35.0 * (static_cast<double>(x) / width + static_cast<double>(y) / height);
            const double n = grain(random);
            const auto level = [&](double base) { return static_cast<uint8_t>(std::clamp(base - shade + n, 0.0, 255.0)); };
            const bool ink = std::abs(y - height / 2.0 - height / 5.0 * std::sin(x / 18.0)) < 2.2 && x > width / 8 &&
                             x < width - width / 8;
            set_pixel(image, x, y, ink ? Rgba8{40, 50, 110, 255} : Rgba8{level(238), level(233), level(220), 255});
        }
    }
    return image;
}

// Beside the note on a drifting backdrop, one click turns the uneven background on through the
// options panel, keeping the user's other refinements, and the result follows: the note and the
// button go. On an even backdrop there is neither.
TEST_F(PreviewWindowTest, AOneClickTryOfTheUnevenBackgroundShowsBesideTheDriftNote) {
    add({write_image("scan.png", scan_with_fall_off(200, 150)), write_image("even.png", ring(200, 150))});
    const auto button_shown = [&] {
        interp().update();
        return interp().call({"winfo", "ismapped", ui::PREVIEW_TRY_UNEVEN_BUTTON}).text() == "1";
    };
    const auto number = [&](std::initializer_list<tcl::TclObj> words) { return std::stoll(interp().call(words).text()); };
    // The button at its full size, inside the window's right edge.
    const auto button_whole = [&] {
        const char* button = ui::PREVIEW_TRY_UNEVEN_BUTTON;
        return number({"winfo", "width", button}) >= number({"winfo", "reqwidth", button}) &&
               number({"winfo", "rootx", button}) + number({"winfo", "width", button}) <=
                   number({"winfo", "rootx", ui::PREVIEW_WINDOW}) + number({"winfo", "width", ui::PREVIEW_WINDOW});
    };
    const auto shows = [&](std::string_view note) {
        return pump_until([&] { return stage() == ui::PREVIEW_FULL_TEXT && text_of(ui::PREVIEW_BACKDROP_LABEL) == note; });
    };
    const struct {
        const char* name;
        std::function<void()> choose;
    } starts[] = {
        {"refinements off", [&] { pick_from_list(REFINE_LIST, "关闭"); }},
        {"the user's own soft edges and holes",
         [&] {
             pick_from_list(REFINE_LIST, "自定义");
             pick_from_list(EDGE_LIST, "柔和（去色边）");
             if (!ticked(CLEAR_HOLES_BOX)) press(CLEAR_HOLES_BOX);
         }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        if (ticked(UNEVEN_BACKGROUND_BOX)) press(UNEVEN_BACKGROUND_BOX);
        start.choose();
        interp().update();
        const std::string edges = shown(EDGE_LIST);
        const bool holes = ticked(CLEAR_HOLES_BOX);
        open_preview_on_row(0);
        ASSERT_TRUE(shows(batch::BACKDROP_DRIFT_NOTE)) << text_of(ui::PREVIEW_BACKDROP_LABEL);
        ASSERT_TRUE(button_shown());
        EXPECT_EQ(interp().call({ui::PREVIEW_TRY_UNEVEN_BUTTON, "cget", "-text"}).text(), ui::PREVIEW_TRY_UNEVEN_TEXT);
        EXPECT_TRUE(button_whole());
        // Narrower than the note (as far as the window's minimum lets it be): the note is cut, the
        // button is not.
        const long long narrower = number({"winfo", "reqwidth", ui::PREVIEW_BACKDROP_LABEL}) * 9 / 10;
        interp().call({"wm", "geometry", ui::PREVIEW_WINDOW, std::to_string(narrower) + "x500"});
        interp().update();
        ASSERT_LT(number({"winfo", "width", ui::PREVIEW_WINDOW}), number({"winfo", "reqwidth", ui::PREVIEW_BACKDROP_LABEL}));
        EXPECT_TRUE(button_whole());

        press(ui::PREVIEW_TRY_UNEVEN_BUTTON);
        interp().update();
        EXPECT_EQ(shown(REFINE_LIST), "自定义");
        EXPECT_TRUE(ticked(UNEVEN_BACKGROUND_BOX));
        EXPECT_EQ(interp().call({"winfo", "ismapped", UNEVEN_BACKGROUND_BOX}).text(), "1") << "the box shows";
        EXPECT_EQ(shown(EDGE_LIST), edges);
        EXPECT_EQ(ticked(CLEAR_HOLES_BOX), holes);
        EXPECT_TRUE(shows("")) << text_of(ui::PREVIEW_BACKDROP_LABEL);
        EXPECT_FALSE(button_shown());
    }

    // An even backdrop, the box off again.
    press(UNEVEN_BACKGROUND_BOX);
    pick_from_list(REFINE_LIST, "关闭");
    interp().update();
    open_preview_on_row(1);
    EXPECT_TRUE(shows("")) << text_of(ui::PREVIEW_BACKDROP_LABEL);
    EXPECT_FALSE(button_shown());
}

// "仅用于此图" keeps what the preview shows for that file alone: the main window's fields go on
// changing the other files, the file shows its own settings whenever it is opened, its row says
// so, and "恢复默认" (undone by Ctrl+Z and "撤销") gives it back to the run's settings.
TEST_F(PreviewWindowTest, AFileKeepsItsOwnSettingsUntilTheyAreRestoredToTheDefaults) {
    const fs::path own = write_image("own.png", grey_ramp());
    const fs::path other = write_image("other.png", grey_ramp());
    add({own, other});
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_white));
    set_shown(THRESHOLD_FIELD, "40");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(text_of(ui::PREVIEW_OWN_SETTINGS_LABEL), "");
    press(ui::PREVIEW_OWN_SETTINGS_BUTTON);
    EXPECT_EQ(text_of(ui::PREVIEW_OWN_SETTINGS_LABEL), ui::PREVIEW_OWN_SETTINGS_TEXT);
    EXPECT_EQ(listed_rows(), (std::vector<std::string>{path_to_utf8(own) + std::string(ui::OWN_SETTINGS_MARK),
                                                       path_to_utf8(other)}));
    press(ui::PREVIEW_UNDO_BUTTON);
    EXPECT_EQ(text_of(ui::PREVIEW_OWN_SETTINGS_LABEL), "");
    EXPECT_EQ(listed_rows(), path_texts({own, other}));
    EXPECT_EQ(option_of(ui::PREVIEW_UNDO_BUTTON, "-state"), "disabled");
    press(ui::PREVIEW_OWN_SETTINGS_BUTTON);

    const Processor engine(std::nullopt);
    const auto shows_result_of = [&](const fs::path& source, Mode mode, int tolerance) {
        const ProcessedImage expected =
            engine.apply_mode(source, {.mode = mode, .tolerance = Tolerance::clamped(tolerance)});
        // The view is measured as it is drawn: a note row shown with the result narrows it.
        return pump_until([&] {
            return stage() == ui::PREVIEW_FULL_TEXT &&
                   same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), fitted_view_of(expected.rgba));
        });
    };
    const auto slider = [&] { return std::lround(std::stod(interp().call({ui::PREVIEW_TOLERANCE_SCALE, "get"}).text())); };
    const auto threshold_shown = [&] {
        return interp().call({"set", interp().call({".preview.status.threshold_value", "cget", "-textvariable"})}).text();
    };

    set_shown(MODE_LIST, batch::mode_label(Mode::remove_black));
    set_shown(THRESHOLD_FIELD, "5");
    interp().update();
    EXPECT_TRUE(shows_result_of(own, Mode::remove_white, 40));
    EXPECT_EQ(slider(), 40);
    EXPECT_EQ(threshold_shown(), "40");
    // The slider moves the file's own threshold, and leaves the main window's field alone.
    interp().call({ui::PREVIEW_TOLERANCE_SCALE, "set", 60});
    interp().update();
    EXPECT_EQ(shown(THRESHOLD_FIELD), "5");
    EXPECT_TRUE(shows_result_of(own, Mode::remove_white, 60));

    press(ui::PREVIEW_NEXT_BUTTON);
    EXPECT_TRUE(shows_result_of(other, Mode::remove_black, 5));
    EXPECT_EQ(text_of(ui::PREVIEW_OWN_SETTINGS_LABEL), "");
    EXPECT_EQ(slider(), 5);
    EXPECT_EQ(threshold_shown(), "5");
    // The preview opened again shows the file's own.
    interp().eval_script(std::string("eval [wm protocol ") + ui::PREVIEW_WINDOW + " WM_DELETE_WINDOW]");
    interp().update();
    open_preview_on_row(0);
    EXPECT_TRUE(shows_result_of(own, Mode::remove_white, 60));
    EXPECT_EQ(slider(), 60);

    press(ui::PREVIEW_DEFAULTS_BUTTON);
    EXPECT_TRUE(shows_result_of(own, Mode::remove_black, 5));
    EXPECT_EQ(listed_rows(), path_texts({own, other}));
    EXPECT_EQ(text_of(ui::PREVIEW_OWN_SETTINGS_LABEL), "");

    interp().call({"focus", "-force", ui::PREVIEW_WINDOW});
    interp().call({"event", "generate", ui::PREVIEW_WINDOW, "<Control-Key-z>"});
    interp().update();
    EXPECT_TRUE(shows_result_of(own, Mode::remove_white, 60));
    EXPECT_EQ(listed_rows()[0], path_to_utf8(own) + std::string(ui::OWN_SETTINGS_MARK));
    // What was done before the preview opened again stays done.
    EXPECT_EQ(option_of(ui::PREVIEW_UNDO_BUTTON, "-state"), "disabled");

    // A file taken off the list leaves its settings behind.
    interp().call({FILE_LIST, "selection", "clear", 0, "end"});
    interp().call({FILE_LIST, "selection", "set", 0});
    press(REMOVE_BUTTON);
    add({own});
    EXPECT_EQ(listed_rows(), path_texts({other, own}));
}

// A run, and "重新处理", write each file with its own settings where it has them and with the main
// window's fields otherwise.
TEST_F(PreviewWindowTest, ARunWritesEachFileWithItsOwnSettings) {
    const fs::path own = write_image("own.png", grey_ramp());
    const fs::path other = write_image("other.png", grey_ramp());
    add({own, other});
    set_shown(OUTPUT_FIELD, path_to_utf8(temp / "out"));
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_white));
    set_shown(THRESHOLD_FIELD, "60");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    press(ui::PREVIEW_OWN_SETTINGS_BUTTON);
    set_shown(THRESHOLD_FIELD, "10");
    interp().update();

    const Processor engine(std::nullopt);
    const auto written_as = [&](const fs::path& source, int tolerance) {
        const ProcessedImage expected =
            engine.apply_mode(source, {.mode = Mode::remove_white, .tolerance = Tolerance::clamped(tolerance)});
        return same_pixels(read_image_file(temp / "out" / source.filename()).rgba, expected.rgba);
    };
    press(START_BUTTON);
    wait_for_run_end();
    EXPECT_TRUE(written_as(own, 60));
    EXPECT_TRUE(written_as(other, 10));

    // Again, with the file's own threshold moved in the preview and the field moved in the window.
    interp().call({ui::PREVIEW_TOLERANCE_SCALE, "set", 30});
    set_shown(THRESHOLD_FIELD, "20");
    interp().update();
    interp().call({FILE_LIST, "selection", "set", 0, 1});
    press(RUN_AGAIN_BUTTON);
    wait_for_run_end();
    EXPECT_TRUE(written_as(own, 30));
    EXPECT_TRUE(written_as(other, 20));
}

// A run that used files' own settings leaves them in its output folder, and adding the same files
// again takes them back; an unusable file there is logged and changes nothing.
TEST_F(PreviewWindowTest, OwnSettingsKeptBesideTheOutputsComeBackWithTheFiles) {
    const fs::path own = write_image("own.png", grey_ramp());
    const fs::path other = write_image("other.png", grey_ramp());
    add({own, other});
    const fs::path out = path_from_utf8(shown(OUTPUT_FIELD));
    set_shown(MODE_LIST, batch::mode_label(Mode::remove_white));
    set_shown(THRESHOLD_FIELD, "60");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    press(ui::PREVIEW_OWN_SETTINGS_BUTTON);
    press(ui::PREVIEW_REMOVE_TOOL);
    const ViewPlacement placement = fit_placement({100, 20}, view_size(ui::PREVIEW_ORIGINAL_VIEW));
    click(ui::PREVIEW_ORIGINAL_VIEW, (90.5 - placement.left) * placement.zoom, (10.5 - placement.top) * placement.zoom);
    interp().eval_script(std::string("eval [wm protocol ") + ui::PREVIEW_WINDOW + " WM_DELETE_WINDOW]");
    press(START_BUTTON);
    wait_for_run_end();

    const auto kept = batch::read_edits_file(out / batch::EDITS_FILE_NAME);
    ASSERT_TRUE(std::holds_alternative<batch::FileEditsMap>(kept));
    const batch::FileEditsMap& entries = std::get<batch::FileEditsMap>(kept);
    ASSERT_EQ(entries.size(), 1u);
    const batch::FileEdits expected{.mode = Mode::remove_white,
                                    .tolerance = Tolerance(60),
                                    .color = entries.begin()->second.color,
                                    .edges = EdgeMode::hard,
                                    .holes = false,
                                    .uneven = false,
                                    .marks = {.remove = {{90, 10}}, .keep = {}}};
    EXPECT_EQ(entries.begin()->first, own);
    EXPECT_EQ(entries.begin()->second, expected);

    // The command line given the same options and the window's edits file writes the same pixels.
    const testing::CliResult cli = testing::run_cli({"--mode", "white", "--threshold", "60", "--edits",
                                                     path_to_utf8(out / batch::EDITS_FILE_NAME), "-o", "cli",
                                                     path_to_utf8(own), path_to_utf8(other)},
                                                    temp.path());
    ASSERT_EQ(cli.exit_code, 0) << cli.err;
    for (const char* name : {"own.png", "other.png"}) {
        EXPECT_TRUE(same_pixels(read_image_file(temp / "cli" / name).rgba, read_image_file(out / name).rgba)) << name;
    }

    const std::vector<std::string> own_marked = {path_to_utf8(own) + std::string(ui::OWN_SETTINGS_MARK),
                                                 path_to_utf8(other)};
    press(CLEAR_BUTTON);
    add({own, other});
    EXPECT_EQ(listed_rows(), own_marked);

    // A later run with the file's own settings taken back writes the same file.
    const std::string first_output = read_file_bytes(out / "own.png");
    fs::remove(out / "own.png");
    set_shown(THRESHOLD_FIELD, "10");
    press(START_BUTTON);
    wait_for_run_end();
    EXPECT_EQ(read_file_bytes(out / "own.png"), first_output);

    // A run of the other file alone, with settings of its own, keeps the first file's entry too.
    press(CLEAR_BUTTON);
    add({other});
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    press(ui::PREVIEW_OWN_SETTINGS_BUTTON);
    interp().eval_script(std::string("eval [wm protocol ") + ui::PREVIEW_WINDOW + " WM_DELETE_WINDOW]");
    press(START_BUTTON);
    wait_for_run_end();
    const auto both = batch::read_edits_file(out / batch::EDITS_FILE_NAME);
    ASSERT_TRUE(std::holds_alternative<batch::FileEditsMap>(both));
    EXPECT_EQ(std::get<batch::FileEditsMap>(both).count(own), 1u);
    EXPECT_EQ(std::get<batch::FileEditsMap>(both).count(other), 1u);

    write_file(out / batch::EDITS_FILE_NAME, "{\"version\": 1, \"files\": ");
    press(CLEAR_BUTTON);
    add({own, other});
    EXPECT_EQ(listed_rows(), path_texts({own, other}));
    EXPECT_EQ(log_lines().back().rfind("编辑文件 ", 0), 0u) << log_lines().back();
}

// The marks the preview draws, as the image pixels under their centres.
std::vector<ImagePoint> marked_pixels(tcl::Interpreter& interp, const char* canvas, const char* colour,
                                      const ViewPlacement& placement, ImageSize image) {
    std::vector<ImagePoint> pixels;
    for (const tcl::TclObj& item : interp.call({canvas, "find", "withtag", "mark"}).elements()) {
        if (interp.call({canvas, "itemcget", item, "-fill"}).text() != colour) continue;
        const std::vector<tcl::TclObj> box = interp.call({canvas, "coords", item}).elements();
        const double x = (std::stod(box[0].text()) + std::stod(box[2].text())) / 2;
        const double y = (std::stod(box[1].text()) + std::stod(box[3].text())) / 2;
        const std::optional<ImagePoint> pixel = image_point_at(placement, image, x, y);
        EXPECT_TRUE(pixel.has_value()) << x << "," << y;
        if (pixel) pixels.push_back(*pixel);
    }
    return pixels;
}

// With a tool chosen a click on either view marks the image pixel under it, at any zoom; a drag
// still pans, and without a tool a click marks nothing. Each click is undone in turn.
TEST_F(PreviewWindowTest, ClicksWithAToolMarkImagePixelsAndAreUndoneInTurn) {
    const fs::path source = write_image("scene.png", scene(120, 90));
    add({source});
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    const ImageSize image{120, 90};
    ViewPlacement placement = fit_placement(image, view_size(ui::PREVIEW_ORIGINAL_VIEW));
    const auto view_point = [&](double x, double y) {
        return std::pair((x + 0.5 - placement.left) * placement.zoom, (y + 0.5 - placement.top) * placement.zoom);
    };
    const auto click_pixel = [&](const char* canvas, uint32_t x, uint32_t y) {
        const auto [view_x, view_y] = view_point(x, y);
        click(canvas, view_x, view_y);
    };
    const auto marks = [&](const char* canvas, const char* colour) {
        return marked_pixels(interp(), canvas, colour, placement, image);
    };
    using Points = std::vector<ImagePoint>;

    click_pixel(ui::PREVIEW_ORIGINAL_VIEW, 60, 45);  // no tool yet
    EXPECT_EQ(interp().call({ui::PREVIEW_ORIGINAL_VIEW, "find", "withtag", "mark"}).text(), "");
    EXPECT_EQ(listed_rows(), path_texts({source}));

    press(ui::PREVIEW_REMOVE_TOOL);
    click_pixel(ui::PREVIEW_ORIGINAL_VIEW, 60, 45);
    click_pixel(ui::PREVIEW_RESULT_VIEW, 10, 80);
    press(ui::PREVIEW_KEEP_TOOL);
    EXPECT_FALSE(ticked(ui::PREVIEW_REMOVE_TOOL));
    click_pixel(ui::PREVIEW_RESULT_VIEW, 5, 40);
    for (const char* view : {ui::PREVIEW_ORIGINAL_VIEW, ui::PREVIEW_RESULT_VIEW}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(marks(view, "#E53935"), (Points{{60, 45}, {10, 80}}));
        EXPECT_EQ(marks(view, "#2E7D32"), (Points{{5, 40}}));
    }
    EXPECT_EQ(listed_rows(), (std::vector<std::string>{path_to_utf8(source) + std::string(ui::OWN_SETTINGS_MARK)}));

    // Zoomed in about a view point, a click marks the pixel now under it, and the marks follow.
    const auto [wheel_x, wheel_y] = view_point(30, 30);
    if (interp().call({"tk", "windowingsystem"}).text() == "x11") {
        interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<Button-4>", "-x", std::lround(wheel_x), "-y",
                       std::lround(wheel_y)});
    } else {
        interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<MouseWheel>", "-delta", 120, "-x",
                       std::lround(wheel_x), "-y", std::lround(wheel_y)});
    }
    interp().update();
    placement = zoom_about(placement, placement.zoom * 1.25, static_cast<double>(std::lround(wheel_x)),
                           static_cast<double>(std::lround(wheel_y)));
    click_pixel(ui::PREVIEW_ORIGINAL_VIEW, 40, 35);
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#2E7D32"), (Points{{5, 40}, {40, 35}}));
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#E53935"), (Points{{60, 45}, {10, 80}}));

    // A drag pans and marks nothing.
    interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<ButtonPress-1>", "-x", 50, "-y", 50});
    interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<B1-Motion>", "-x", 70, "-y", 60});
    interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<ButtonRelease-1>", "-x", 70, "-y", 60});
    interp().update();
    placement = pan_by(placement, 20, 10);
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#2E7D32"), (Points{{5, 40}, {40, 35}}));

    press(ui::PREVIEW_KEEP_TOOL);  // put down: a click marks nothing again
    EXPECT_FALSE(ticked(ui::PREVIEW_KEEP_TOOL));
    click_pixel(ui::PREVIEW_ORIGINAL_VIEW, 50, 50);
    EXPECT_EQ(interp().call({ui::PREVIEW_ORIGINAL_VIEW, "find", "withtag", "mark"}).elements().size(), 4u);

    press(ui::PREVIEW_UNDO_BUTTON);
    interp().update();
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#2E7D32"), (Points{{5, 40}}));
    interp().call({"focus", "-force", ui::PREVIEW_WINDOW});
    interp().call({"event", "generate", ui::PREVIEW_WINDOW, "<Control-Key-z>"});
    interp().update();
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#2E7D32"), Points{});
    EXPECT_EQ(marks(ui::PREVIEW_ORIGINAL_VIEW, "#E53935"), (Points{{60, 45}, {10, 80}}));
    press(ui::PREVIEW_UNDO_BUTTON);
    press(ui::PREVIEW_UNDO_BUTTON);
    interp().update();
    EXPECT_EQ(interp().call({ui::PREVIEW_ORIGINAL_VIEW, "find", "withtag", "mark"}).text(), "");
    EXPECT_EQ(listed_rows(), path_texts({source}));
    EXPECT_EQ(option_of(ui::PREVIEW_UNDO_BUTTON, "-state"), "disabled");
}

// A trimmed result's pixels are not the image's: a click on it marks nothing, while one on the
// original still does.
TEST_F(PreviewWindowTest, ATrimmedResultTakesNoClicks) {
    add({write_image("scene.png", scene(120, 90))});
    press(TRIM_BOX);
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    press(ui::PREVIEW_REMOVE_TOOL);
    const auto marks_on = [&](const char* view) {
        return interp().call({view, "find", "withtag", "mark"}).elements().size();
    };
    const ImageSize result = view_size(ui::PREVIEW_RESULT_VIEW);
    click(ui::PREVIEW_RESULT_VIEW, result.width / 2.0, result.height / 2.0);
    EXPECT_EQ(marks_on(ui::PREVIEW_ORIGINAL_VIEW), 0u);
    const ImageSize original = view_size(ui::PREVIEW_ORIGINAL_VIEW);
    click(ui::PREVIEW_ORIGINAL_VIEW, original.width / 2.0, original.height / 2.0);
    EXPECT_EQ(marks_on(ui::PREVIEW_ORIGINAL_VIEW), 1u);
    EXPECT_EQ(marks_on(ui::PREVIEW_RESULT_VIEW), 0u);
}

TEST(ClearedHolesText, CountsTheRegionsAndSaysNothingForNone) {
    const struct {
        size_t count;
        const char* text;
    } cases[] = {{0, ""}, {1, "已清除封闭区域 1 处"}, {12, "已清除封闭区域 12 处"}, {1000000, "已清除封闭区域 1000000 处"}};
    for (const auto& c : cases) EXPECT_EQ(batch::cleared_holes_text(c.count), c.text) << c.count;
}

TEST_F(PreviewWindowTest, ArrowKeysAndButtonsStepThroughTheList) {
    add({write_image("a.png", scene(40, 30)), write_image("b.png", scene(40, 30)),
         write_image("c.png", scene(40, 30))});
    open_preview_on_row(0);
    const auto key = [&](const char* keysym) {
        interp().call({"focus", "-force", ui::PREVIEW_WINDOW});
        interp().call({"event", "generate", ui::PREVIEW_WINDOW, std::string("<Key-") + keysym + ">"});
        interp().update();
        return text_of(ui::PREVIEW_FILE_LABEL);
    };
    EXPECT_EQ(key("Left"), "1 / 3  a.png");  // nothing before the first
    EXPECT_EQ(key("Right"), "2 / 3  b.png");
    EXPECT_EQ(key("Right"), "3 / 3  c.png");
    EXPECT_EQ(key("Right"), "3 / 3  c.png");
    press(ui::PREVIEW_PREVIOUS_BUTTON);
    EXPECT_EQ(text_of(ui::PREVIEW_FILE_LABEL), "2 / 3  b.png");
    press(ui::PREVIEW_NEXT_BUTTON);
    EXPECT_EQ(text_of(ui::PREVIEW_FILE_LABEL), "3 / 3  c.png");
    EXPECT_EQ(key("Left"), "2 / 3  b.png");
}

TEST_F(PreviewWindowTest, ClickOnTheOriginalPicksItsColourInTheSpecifiedColourMode) {
    RgbaImage halves = solid_rgba(40, 30, {0x12, 0x34, 0x56, 255});
    for (uint32_t y = 0; y < 30; ++y) {
        for (uint32_t x = 20; x < 40; ++x) set_pixel(halves, x, y, {200, 100, 0, 255});
    }
    add({write_image("halves.png", halves)});
    set_shown(COLOR_ENTRY, "#FFFFFF");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    const ViewPlacement placement =
        fit_placement({40, 30}, view_size(ui::PREVIEW_ORIGINAL_VIEW));
    const double x = (5.5 - placement.left) * placement.zoom;
    const double y = (15.5 - placement.top) * placement.zoom;

    click(ui::PREVIEW_ORIGINAL_VIEW, x, y);  // another mode: the colour stays
    EXPECT_EQ(shown(COLOR_ENTRY), "#FFFFFF");

    set_shown(MODE_LIST, batch::mode_label(Mode::remove_custom_color));
    interp().update();
    click(ui::PREVIEW_RESULT_VIEW, x, y);  // the result does not pick
    EXPECT_EQ(shown(COLOR_ENTRY), "#FFFFFF");
    click(ui::PREVIEW_ORIGINAL_VIEW, x, y);
    EXPECT_EQ(shown(COLOR_ENTRY), "#123456");
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "透明像素 50.0%");
    click(ui::PREVIEW_ORIGINAL_VIEW, x + 20 * placement.zoom, y);
    EXPECT_EQ(shown(COLOR_ENTRY), "#C86400");
}

TEST_F(PreviewWindowTest, WheelAndDragMoveBothViewsAndFitBringsTheWholeImageBack) {
    add({write_image("scene.png", scene(120, 90))});
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    const RgbaImage fitted = shown_pixels(ui::PREVIEW_ORIGINAL_VIEW);
    // One notch of the wheel, as the windowing system delivers it.
    if (interp().call({"tk", "windowingsystem"}).text() == "x11") {
        interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<Button-4>", "-x", 30, "-y", 30});
    } else {
        interp().call({"event", "generate", ui::PREVIEW_ORIGINAL_VIEW, "<MouseWheel>", "-delta", 120, "-x", 30, "-y", 30});
    }
    interp().update();
    const RgbaImage zoomed = shown_pixels(ui::PREVIEW_ORIGINAL_VIEW);
    EXPECT_FALSE(same_pixels(zoomed, fitted));
    interp().call({"event", "generate", ui::PREVIEW_RESULT_VIEW, "<ButtonPress-1>", "-x", 50, "-y", 50});
    interp().call({"event", "generate", ui::PREVIEW_RESULT_VIEW, "<B1-Motion>", "-x", 90, "-y", 70});
    interp().call({"event", "generate", ui::PREVIEW_RESULT_VIEW, "<ButtonRelease-1>", "-x", 90, "-y", 70});
    interp().update();
    EXPECT_FALSE(same_pixels(shown_pixels(ui::PREVIEW_ORIGINAL_VIEW), zoomed));
    press(ui::PREVIEW_FIT_BUTTON);
    interp().update();
    EXPECT_TRUE(same_pixels(shown_pixels(ui::PREVIEW_ORIGINAL_VIEW), fitted));
}

// After 裁边 the share of transparent pixels is the written file's, and a JPEG, which holds none,
// shows none; the wheel over the trimmed result zooms it, and the original in step.
TEST_F(PreviewWindowTest, TheShareDescribesTheFileAndTheWheelZoomsATrimmedResult) {
    RgbaImage photo = solid_rgba(100, 50, {255, 255, 255, 255});
    for (uint32_t y = 10; y < 30; ++y) {
        for (uint32_t x = 10; x < 30; ++x) set_pixel(photo, x, y, {200, 30, 30, 255});
    }
    add({write_image("block.png", photo)});
    pick_from_list(MODE_LIST, "去白底");
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "透明像素 92.0%");  // all but the 20x20 block

    // A 20x20 block with 10 pixels all round: 1200 of 1600 pixels are transparent.
    press(TRIM_BOX);
    set_shown(MARGIN_ENTRY, "10");
    interp().update();
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "透明像素 75.0%");

    const RgbaImage result_fitted = shown_pixels(ui::PREVIEW_RESULT_VIEW);
    const RgbaImage original_fitted = shown_pixels(ui::PREVIEW_ORIGINAL_VIEW);
    if (interp().call({"tk", "windowingsystem"}).text() == "x11") {
        interp().call({"event", "generate", ui::PREVIEW_RESULT_VIEW, "<Button-4>", "-x", 40, "-y", 40});
    } else {
        interp().call({"event", "generate", ui::PREVIEW_RESULT_VIEW, "<MouseWheel>", "-delta", 120, "-x", 40, "-y", 40});
    }
    interp().update();
    EXPECT_FALSE(same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), result_fitted));
    EXPECT_FALSE(same_pixels(shown_pixels(ui::PREVIEW_ORIGINAL_VIEW), original_fitted));
    press(ui::PREVIEW_FIT_BUTTON);
    interp().update();
    EXPECT_TRUE(same_pixels(shown_pixels(ui::PREVIEW_RESULT_VIEW), result_fitted));

    pick_from_list(FORMAT_LIST, "JPEG");
    interp().update();
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "");
}

TEST_F(PreviewWindowTest, AFileThatCannotBeReadShowsWhyInTheView) {
    write_file(temp / "broken.png", "\x89PNG\r\n\x1a\n broken");
    add({fs::canonical(temp / "broken.png"), write_image("fine.png", scene(40, 30))});
    open_preview_on_row(0);
    wait_for_stage(ui::PREVIEW_FAILED_TEXT);
    for (const char* view : {ui::PREVIEW_ORIGINAL_VIEW, ui::PREVIEW_RESULT_VIEW}) {
        const std::string item = interp().call({view, "find", "withtag", "message"}).text();
        ASSERT_FALSE(item.empty()) << view;
        const std::string text = interp().call({view, "itemcget", item, "-text"}).text();
        EXPECT_EQ(text.rfind("无法预览：", 0), 0u) << text;
        EXPECT_GT(text.size(), std::string("无法预览：").size());
    }
    EXPECT_EQ(text_of(ui::PREVIEW_SHARE_LABEL), "");
    press(ui::PREVIEW_NEXT_BUTTON);
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
    EXPECT_EQ(interp().call({ui::PREVIEW_RESULT_VIEW, "find", "withtag", "message"}).text(), "");
}

TEST_F(PreviewWindowTest, ClosingAndReopening) {
    add({write_image("a.png", scene(40, 30))});
    open_preview_on_row(0);
    interp().eval_script(std::string("eval [wm protocol ") + ui::PREVIEW_WINDOW + " WM_DELETE_WINDOW]");
    interp().update();
    EXPECT_EQ(interp().call({"winfo", "exists", ui::PREVIEW_WINDOW}).text(), "0");
    open_preview_on_row(0);
    EXPECT_EQ(interp().call({"winfo", "exists", ui::PREVIEW_WINDOW}).text(), "1");
    wait_for_stage(ui::PREVIEW_FULL_TEXT);
}

}  // namespace
}  // namespace vitrell::testing
