// The window and its settings file: the saved geometry as applied, the height fit, what closing
// the window stores, and a window opened from a damaged file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/utf8_path.hpp"
#include "settings/app_config.hpp"
#include "support/file_contents.hpp"
#include "support/system_texts.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// The texts of four option widgets, compared as one value. The threshold is text because its field
// can hold input that does not read as a number.
struct ShownOptions {
    std::string mode;
    std::string threshold;
    std::string output_format;
    std::string custom_color;
    bool operator==(const ShownOptions&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownOptions& shown) {
    return out << "{" << shown.mode << ", " << shown.threshold << ", " << shown.output_format
               << ", " << shown.custom_color << "}";
}

const ShownOptions DEFAULT_OPTIONS{"自动（优先保留原透明）", "20", "PNG", "#FFFFFF"};

// Tests here prepare the settings file, open a window on a pretended screen, close it and look at
// the file or at a second start. Without a screen height, the usable area stays as
// test_environment gave it.
class WindowSettingsTest : public WindowTest {
protected:
    // A screen of this height (and 1920 wide) whose whole area is usable.
    ui::AppEnvironment on_screen(std::optional<int> screen_height) {
        ui::AppEnvironment environment = test_environment();
        if (screen_height) environment.usable_screen_area = WindowSize{1920, *screen_height};
        return environment;
    }
    void open_on_screen(std::optional<int> screen_height) { open_window_in(on_screen(screen_height)); }
    // A later start of the program on such a screen.
    void restart(std::optional<int> screen_height = std::nullopt) { restart_in(on_screen(screen_height)); }
    void save_settings(std::string_view json) { write_file(settings_file(), json); }

    std::string geometry() {
        // Tk lays windows out in idle work, so pending work has to run before wm geometry reports
        // the final size.
        interp().update();
        return interp().call({"wm", "geometry", "."}).text();
    }
    int winfo(const char* what) { return std::stoi(interp().call({"winfo", what, "."}).text()); }

    ShownOptions shown_options() {
        return {shown(MODE_LIST), shown(THRESHOLD_FIELD), shown(FORMAT_LIST), shown(COLOR_ENTRY)};
    }
    void set_options(const ShownOptions& options) {
        set_shown(MODE_LIST, options.mode);
        set_shown(THRESHOLD_FIELD, options.threshold);
        set_shown(FORMAT_LIST, options.output_format);
        set_shown(COLOR_ENTRY, options.custom_color);
    }

    AppConfig stored() {
        AppConfig config;
        // A marker that no window reports, so a default already in AppConfig cannot pass for a
        // geometry read from the file.
        config.window_geometry = "(not stored)";
        config.load_from(settings_file());
        return config;
    }
};

// An 800-pixel screen leaves no room to grow (safe height 760) and room for the minimum size, so
// what Tk reports is the saved geometry as applied.
TEST_F(WindowSettingsTest, AppliesTheSavedGeometryAfterClampingIt) {
    // A size below the minimum is raised, 500x300 to 980x760, and its position kept. Signed
    // offsets such as +-8, a capital X, other text and a bare number are refused whole, which
    // gives the default 1080x780 without a position. The 900-pixel height outlasts the 800-pixel
    // usable area, because that area limits growth and not the saved size.
    const struct {
        const char* file;  // nullptr: no settings file
        const char* applied;
    } cases[] = {
        {R"({"window_geometry": "500x300+10+10"})", "980x760+10+10"},
        {R"({"window_geometry": "1200x900+30+40"})", "1200x900+30+40"},
        {R"({"window_geometry": "1200x900"})", "1200x900"},
        {R"({"window_geometry": "1200x900+-8+-8"})", "1080x780"},
        {R"({"window_geometry": "1080X780+5+5"})", "1080x780"},
        {R"({"window_geometry": "abc"})", "1080x780"},
        {R"({"window_geometry": ""})", "1080x780"},
        {R"({"window_geometry": 1200})", "1080x780"},
        {R"({"mode": "去白底"})", "1080x780"},
        {nullptr, "1080x780"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // The cases share one settings file, so it is removed first; the last case would otherwise
        // read the one before it.
        fs::remove(settings_file());
        if (c.file) save_settings(c.file);
        restart(800);
        const std::string applied = geometry();
        if (std::string_view(c.applied).find('+') != std::string_view::npos) {
            EXPECT_EQ(applied, c.applied);
        } else {
            // No saved position: the window system places the window.
            EXPECT_EQ(applied.substr(0, applied.find('+')), c.applied) << applied;
        }
    }
}

TEST_F(WindowSettingsTest, ASizeBeyondTheScreenIsCutToTheScreen) {
    save_settings(R"({"window_geometry": "99999x99999+10+10"})");
    // The cut goes by the screen size Tk reports, not by the 800 pixels passed here, which stand
    // for the usable area.
    open_on_screen(800);
#ifdef _WIN32
    // Windows itself keeps a window's height a little below the screen's (its largest tracking size).
    const std::string shown = geometry();
    EXPECT_EQ(shown.substr(0, shown.find('x')), std::to_string(winfo("screenwidth"))) << shown;
    EXPECT_LE(std::stoi(shown.substr(shown.find('x') + 1)), winfo("screenheight")) << shown;
#else
    const std::string screen = std::to_string(winfo("screenwidth")) + "x" +
                               std::to_string(winfo("screenheight"));
    EXPECT_EQ(geometry(), screen + "+10+10");
#endif
}

TEST_F(WindowSettingsTest, OpensTallEnoughForItsControls) {
    save_settings(R"({"window_geometry": "980x760+10+10"})");
    open_on_screen(1080);
    // The fit aims at the requested height plus 24 pixels. A request of 736 gives exactly the 760
    // already saved, so from there down no growth could be seen; 1000 is the 1080-pixel screen
    // less the 80 kept free, and a taller result would be cut.
    const int required = winfo("reqheight") + 24;
    if (required <= 760) GTEST_SKIP() << "the controls fit the minimum height with this system's fonts; nothing to grow";
    ASSERT_LT(required, 1000);
    EXPECT_EQ(geometry(), "980x" + std::to_string(required) + "+10+10");

    restart(800);
    EXPECT_EQ(geometry(), "980x760+10+10") << "no room on an 800-pixel screen";
}

// The content's natural height depends on the installed fonts, so the test measures it and adds
// a block below the panels that lifts it clearly above the 780-pixel window.
TEST_F(WindowSettingsTest, GrowsA780PixelWindowToWhatItsContentAsksFor) {
    constexpr int FILLER_HEIGHT = 40;
    const struct {
        int screen_height;
        bool grows;  // to the content's request plus 24; an 800-pixel screen leaves no room
    } cases[] = {{1080, true}, {800, false}};
    save_settings(R"({"window_geometry": "1000x780+20+30"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen_height);
        restart(c.screen_height);
        interp().update();
        const int natural = winfo("reqheight");
        // The next start finds enough filler above its panels to lift the content 40 pixels above
        // what a 780-pixel window holds.
        window_.reset();
        root_ = ui::create_root();
        // With a natural height of 600 the filler is 780 - 24 - 600 + 40 = 196, for a request of
        // 796, which is 40 above the 756 that fit; the window should then grow to 820. Content
        // that asks for 800 by itself gets the least filler, 40.
        interp().call({"frame", ".filler", "-height", std::max(FILLER_HEIGHT, 780 - 24 - natural + FILLER_HEIGHT)});
        interp().call({"pack", ".filler"});
        open_on_screen(c.screen_height);
        const int requested = winfo("reqheight");
        ASSERT_GT(requested, 780 - 24) << "the content fits the window already; nothing to grow";
        if (c.grows) {
            // Growth stops 80 pixels short of the screen's height, here at 1000, so a request
            // above 976 would be cut and the 24 pixels could not be checked.
            ASSERT_LT(requested + 24, c.screen_height - 80) << "the screen would cut the growth";
        }

        const int expected = c.grows ? requested + 24 : 780;
        EXPECT_EQ(geometry(), "1000x" + std::to_string(expected) + "+20+30");
    }
}

TEST_F(WindowSettingsTest, ClosingStoresAllFiveValuesAndTheNextStartShowsThem) {
    open_on_screen(1080);
    const ShownOptions chosen{"去黑底", "35", "TIFF", "#ffcc00"};
    set_options(chosen);
    interp().call({"wm", "geometry", ".", "1100x900+30+40"});
    // Closing stores the geometry the window has, so the requested one must have taken effect
    // first.
    interp().update();

    request_close();
    EXPECT_TRUE(window_destroyed());
    // The file is compared byte for byte, which pins the key order, the indent, the unescaped
    // Chinese text, the threshold as a number and the missing line end after the brace. The colour
    // typed as #ffcc00 is stored in capitals.
    EXPECT_EQ(read_file_bytes(settings_file()),
              testing::with_system_line_ends("{\n"
              "  \"window_geometry\": \"1100x900+30+40\",\n"
              "  \"mode\": \"去黑底\",\n"
              "  \"threshold\": 35,\n"
              "  \"output_format\": \"TIFF\",\n"
              "  \"custom_color\": \"#FFCC00\"\n"
              "}"));

    restart(1080);
    EXPECT_EQ(shown_options(), (ShownOptions{"去黑底", "35", "TIFF", "#FFCC00"}));
    EXPECT_EQ(geometry(), "1100x900+30+40");
}

// Each refinement is written once it is not its default, and dropped from the file again when
// the user turns it back off.
TEST_F(WindowSettingsTest, ClosingStoresTheRefinementsAndTheNextStartShowsThem) {
    // The text stops before the line end and closing brace, so an expectation can go on with a
    // comma and more keys or end the object at once.
    const std::string five_keys = "{\n"
                                  "  \"window_geometry\": \"1100x900+30+40\",\n"
                                  "  \"mode\": \"去白底\",\n"
                                  "  \"threshold\": 20,\n"
                                  "  \"output_format\": \"PNG\",\n"
                                  "  \"custom_color\": \"#FFFFFF\"";
    open_on_screen(1080);
    interp().call({"wm", "geometry", ".", "1100x900+30+40"});
    pick_from_list(MODE_LIST, "去白底");
    // The custom choice is made before the single refinements, whose widgets are not on view under
    // every choice: with the automatic one the edge list is unmapped, as checked near the end.
    pick_from_list(REFINE_LIST, "自定义");
    pick_from_list(EDGE_LIST, "柔和（去色边）");
    press(UNEVEN_BACKGROUND_BOX);
    request_close();
    EXPECT_TRUE(window_destroyed());
    // No refine key is written for the custom choice. A later start infers it from a refinement
    // that is not at its default, here the soft edges, and clear_holes is absent because it is
    // still off.
    EXPECT_EQ(read_file_bytes(settings_file()),
              testing::with_system_line_ends(five_keys + ",\n"
                                             "  \"edges\": \"soft\",\n"
                                             "  \"uneven_background\": true\n"
                                             "}"));

    restart(1080);
    EXPECT_EQ(shown(EDGE_LIST), "柔和（去色边）");
    EXPECT_FALSE(ticked(CLEAR_HOLES_BOX));
    EXPECT_TRUE(ticked(UNEVEN_BACKGROUND_BOX));
    pick_from_list(EDGE_LIST, "硬边");
    press(UNEVEN_BACKGROUND_BOX);
    press(CLEAR_HOLES_BOX);
    request_close();
    EXPECT_EQ(read_file_bytes(settings_file()),
              testing::with_system_line_ends(five_keys + ",\n"
                                             "  \"clear_holes\": true\n"
                                             "}"));

    // The automatic choice is written as such; the user's own pick stays in the file beside it.
    restart(1080);
    pick_from_list(REFINE_LIST, "自动");
    request_close();
    EXPECT_EQ(read_file_bytes(settings_file()),
              testing::with_system_line_ends(five_keys + ",\n"
                                             "  \"clear_holes\": true,\n"
                                             "  \"refine\": \"auto\"\n"
                                             "}"));

    restart(1080);
    EXPECT_EQ(shown(REFINE_LIST), "自动");
    EXPECT_EQ(interp().call({"winfo", "ismapped", EDGE_LIST}).text(), "0");
    pick_from_list(REFINE_LIST, "自定义");
    press(CLEAR_HOLES_BOX);
    request_close();
    // With all three refinements at their defaults the custom choice leaves no trace, and the file
    // is back to the five keys; such a file opens with the refinements off.
    EXPECT_EQ(read_file_bytes(settings_file()), testing::with_system_line_ends(five_keys + "\n}"));
}

// A known refine word decides the choice even over ticked boxes, which keep their ticks. Without
// one, a set refinement gives custom and none gives off; "sometimes" counts as no word. Edges are
// recognised by the stored word soft, not by the label, and the switches by JSON booleans, so 1
// and "true" leave them off.
TEST_F(WindowSettingsTest, RefinementsOpenFromAnOldOrOddFileAtTheirDefaults) {
    const struct {
        const char* label;
        std::string file;
        const char* edges;
        bool clear_holes;
        bool uneven_background;
        // Cases that leave this out expect the custom choice, which a file without a usable refine
        // word gets as soon as one refinement is set.
        const char* refine = "自定义";
    } cases[] = {
        {"written before the keys", R"({"mode": "去黑底", "threshold": 30})", "硬边", false, false, "关闭"},
        {"all on", R"({"edges": "soft", "clear_holes": true, "uneven_background": true})", "柔和（去色边）", true, true},
        {"the window's label in place of the word", R"({"edges": "柔和（去色边）", "clear_holes": true})", "硬边", true,
         false},
        {"other types", R"({"edges": 1, "clear_holes": "true", "uneven_background": 1})", "硬边", false, false, "关闭"},
        {"the choice off over ticked boxes", R"({"clear_holes": true, "refine": "off"})", "硬边", true, false, "关闭"},
        {"an unknown choice", R"({"uneven_background": true, "refine": "sometimes"})", "硬边", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        save_settings(c.file);
        restart(800);
        EXPECT_EQ(shown(REFINE_LIST), c.refine);
        EXPECT_EQ(shown(EDGE_LIST), c.edges);
        EXPECT_EQ(ticked(CLEAR_HOLES_BOX), c.clear_holes);
        EXPECT_EQ(ticked(UNEVEN_BACKGROUND_BOX), c.uneven_background);
    }
}

// The output's choices come back as they were left; a text that does not read keeps the loaded
// value, and a quality outlives a switch to a format that takes none.
TEST_F(WindowSettingsTest, ClosingStoresTheOutputChoicesAndTheNextStartShowsThem) {
    restart();
    pick_from_list(BACKGROUND_LIST, "颜色");
    set_shown(BACKGROUND_ENTRY, "#0044ff");
    pick_from_list(FORMAT_LIST, "WebP");
    set_shown(QUALITY_LIST, "85");
    pick_from_list(FORMAT_LIST, "PNG");
    pick_from_list(COMPRESSION_LIST, "速度优先");
    press(TRIM_BOX);
    set_shown(MARGIN_ENTRY, "5%");
    press(CANVAS_BOX);
    set_shown(CANVAS_ENTRY, "800x600");
    press(ENLARGE_BOX);
    press(KEEP_FOLDERS_BOX);
    request_close();
    const AppConfig first = stored();
    // "5%" reads as Margin{5, true}, the flag marking a percentage, "800x600" as the canvas and
    // "#0044ff" as Rgb{0, 0x44, 0xFF}. The bare true is the enlarge box.
    EXPECT_EQ(first.layout, (OutputLayout{Margin{5, true}, CanvasSize{800, 600}, true, Rgb{0, 0x44, 0xFF}}));
    EXPECT_EQ(first.quality, 85);
    EXPECT_EQ(first.compression, Compression::fast);
    EXPECT_TRUE(first.keep_folders);

    restart();
    EXPECT_EQ(shown(BACKGROUND_LIST), "颜色");
    EXPECT_EQ(shown(BACKGROUND_ENTRY), "#0044FF");
    EXPECT_EQ(shown(QUALITY_LIST), "85");
    EXPECT_EQ(shown(COMPRESSION_LIST), "速度优先");
    EXPECT_TRUE(ticked(TRIM_BOX));
    EXPECT_EQ(shown(MARGIN_ENTRY), "5%");
    EXPECT_EQ(shown(CANVAS_ENTRY), "800x600");
    EXPECT_TRUE(ticked(ENLARGE_BOX));
    EXPECT_TRUE(ticked(KEEP_FOLDERS_BOX));
    set_shown(MARGIN_ENTRY, "wide");
    set_shown(BACKGROUND_ENTRY, "#12");
    press(CANVAS_BOX);
    request_close();
    const AppConfig second = stored();
    // "wide" and "#12" do not read, so the margin and the colour stay as loaded. Unticking the
    // canvas clears its size but leaves the enlarge choice stored.
    EXPECT_EQ(second.layout, (OutputLayout{Margin{5, true}, std::nullopt, true, Rgb{0, 0x44, 0xFF}}));
}

TEST_F(WindowSettingsTest, TheColourIsStoredUpperCasedAsTyped) {
    // Blanks around the colour stay, Latin letters go to capitals and the Chinese characters are
    // untouched. An empty field is stored as empty, not replaced by the default.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"#ffcc00", "#FFCC00"},
        {"  #0a0b0c ", "  #0A0B0C "},
        {"", ""},
        {"红色 red", "红色 RED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        restart();
        set_shown(COLOR_ENTRY, c.typed);
        request_close();
        EXPECT_EQ(stored().custom_color, c.stored);
    }
}

// The field may hold anything while the user types; closing keeps the last number it held (or
// the loaded one), stores the rest and always closes.
TEST_F(WindowSettingsTest, ClosingWithoutANumberInTheThresholdFieldKeepsTheLastOne) {
    // "40" then "4x" keeps 40, since the text as a whole must be a number and its leading 4 does
    // not count. "12.9" loses its fraction and gives 12, and -3 is stored without being raised to
    // zero.
    const struct {
        std::vector<const char*> typed;  // the field's texts, in order
        long long stored;
    } cases[] = {
        {{""}, 25},
        {{"abc"}, 25},
        {{"40", ""}, 40},
        {{"40", "4x"}, 40},
        {{"12.9"}, 12},
        {{"-3", " "}, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        // Written anew for each case, because closing the previous one replaced the 25.
        save_settings(R"({"window_geometry": "1100x900+1+2", "threshold": 25})");
        restart();
        // The texts go in one after another so that the window can note each number as it appears;
        // at closing the field holds just the last text.
        for (const char* text : c.typed) set_shown(THRESHOLD_FIELD, text);
        set_shown(MODE_LIST, "去白底");
        set_shown(FORMAT_LIST, "TIFF");
        request_close();
        EXPECT_TRUE(window_destroyed());
        const AppConfig config = stored();
        EXPECT_EQ(config.tolerance, c.stored);
        EXPECT_EQ(config.mode, "去白底");
        EXPECT_EQ(config.output_format, "TIFF");
        EXPECT_EQ(config.window_geometry, "1100x900+1+2");
    }
}

TEST_F(WindowSettingsTest, TypingIntoTheSpinboxCountsAsTheLastNumber) {
    open_window();
    // These are the widget's own edit commands, not set_shown. The 42 is gone again before
    // closing, so the stored value must come from having followed the edits.
    interp().call({THRESHOLD_FIELD, "delete", 0, "end"});
    interp().call({THRESHOLD_FIELD, "insert", 0, "42"});
    interp().call({THRESHOLD_FIELD, "delete", 0, "end"});
    request_close();
    EXPECT_EQ(stored().tolerance, 42);
}

TEST_F(WindowSettingsTest, ClosesEvenWhenTheSettingsCannotBeWritten) {
    TempDir elsewhere;
    write_file(elsewhere / "a_file", "not a folder");
    fs::create_directory(elsewhere / "a_folder");
    const struct {
        const char* label;
        fs::path settings;
    } cases[] = {
        {"inside a file", elsewhere / "a_file" / "settings.json"},
        {"in a missing folder", elsewhere / "missing" / "settings.json"},
        {"a folder in its place", elsewhere / "a_folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ui::AppEnvironment environment = test_environment();
        // The lambda owns a copy of the path, so the window can ask for it at any later time,
        // whatever happens to c.
        environment.settings_path = [file = c.settings] { return file; };
        restart_in(std::move(environment));
        request_close();
        EXPECT_TRUE(window_destroyed());
    }
    EXPECT_EQ(read_file_bytes(elsewhere / "a_file"), "not a folder");
    // A failed save leaves nothing behind: it neither creates the missing folder nor leaves a
    // part-written file in the existing one.
    EXPECT_FALSE(fs::exists(elsewhere / "missing"));
    EXPECT_TRUE(fs::is_directory(elsewhere / "a_folder"));
    EXPECT_TRUE(fs::is_empty(elsewhere / "a_folder"));
}

// A program folder that takes no files (here a file stands where it should be, which stops root
// too) sends the settings to the user's folder; the next start reads them from there, and each
// start says once where they are kept.
TEST_F(WindowSettingsTest, SettingsTheProgramsFolderCannotTakeGoToTheUsersFolder) {
    TempDir elsewhere;
    write_file(elsewhere / "program", "a file where the program's folder should be");
    ui::AppEnvironment environment = test_environment();
    environment.settings_path = [file = elsewhere / "program" / "settings.json"] { return file; };
    restart_in(environment);
    const std::string kept_line =
        "程序所在文件夹无法写入，设置保存在：" + path_to_utf8((user_settings_folder() / "settings.json").make_preferred());
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"软件已就绪。", kept_line}));
    pick_from_list(MODE_LIST, "去黑底");
    request_close();
    ASSERT_TRUE(fs::exists(user_settings_folder() / "settings.json"));

    restart_in(environment);
    // This mode must have come from the user's folder, as the program path still leads through a
    // file.
    EXPECT_EQ(shown(MODE_LIST), "去黑底");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"软件已就绪。", kept_line}));
    EXPECT_EQ(read_file_bytes(elsewhere / "program"), "a file where the program's folder should be");
}

// A threshold given as the text "30" still counts, while a number for the format falls back to
// PNG. A threshold that does not read, "abc", ends the loading, so the mode read before it stays
// and the valid TIFF and #00FF00 after it are dropped. A byte-order mark makes the whole file
// unreadable. Unknown modes and formats are shown as they stand.
TEST_F(WindowSettingsTest, OpensFromADamagedOrOddFile) {
    const struct {
        const char* label;
        std::string file;
        ShownOptions shown;
        // The swatch shows the field's colour when it reads and white otherwise: " #00ff00 "
        // paints #00ff00 without its blanks, "no colour" paints #FFFFFF.
        const char* swatch;
    } cases[] = {
        {"not JSON", "{\"mode\": \"去白底\",", DEFAULT_OPTIONS, "#FFFFFF"},
        {"byte-order mark", "\xEF\xBB\xBF{\"mode\": \"去白底\"}", DEFAULT_OPTIONS, "#FFFFFF"},
        {"not an object", "[1, 2]", DEFAULT_OPTIONS, "#FFFFFF"},
        {"wrong types",
         R"({"window_geometry": [1], "mode": {"a": 1}, "threshold": "30", "output_format": 7, "custom_color": null})",
         {"自动（优先保留原透明）", "30", "PNG", "#FFFFFF"}, "#FFFFFF"},
        {"unknown texts", R"({"mode": "旧模式", "output_format": "GIF", "custom_color": "no colour"})",
         {"旧模式", "20", "GIF", "no colour"}, "#FFFFFF"},
        {"threshold that stops loading",
         R"({"mode": "去黑底", "threshold": "abc", "output_format": "TIFF", "custom_color": "#00FF00"})",
         {"去黑底", "20", "PNG", "#FFFFFF"}, "#FFFFFF"},
        {"a readable colour", R"({"custom_color": " #00ff00 "})",
         {"自动（优先保留原透明）", "20", "PNG", " #00ff00 "}, "#00ff00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        save_settings(c.file);
        restart(800);
        EXPECT_EQ(shown_options(), c.shown);
        EXPECT_EQ(interp().call({COLOR_SWATCH, "cget", "-background"}).text(), c.swatch);
        EXPECT_EQ(interp().call({MODE_LIST, "get"}).text(), c.shown.mode);
        const std::string applied = geometry();
        EXPECT_EQ(applied.substr(0, applied.find('+')), "1080x780");
    }
}

}  // namespace
}  // namespace vitrell::testing
