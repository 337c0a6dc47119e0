/*
 * Pins down the settings file of AppConfig from both sides: what loading makes of good, odd and
 * broken content, and which bytes saving produces. Tests load a file with given content, compare a
 * saved file with the expected text, or save and load again and compare the two configs. The five
 * basic keys are written every time, the other keys only when they are needed, so the expected
 * texts build on a fixed beginning. In loading, a threshold that cannot be read ends the work
 * there, while other values that do not fit are passed over.
 */
#include "settings/app_config.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "support/file_contents.hpp"
#include "support/file_system_limits.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// The five basic settings, compared as a group. Rows fill this by position, so the order of the
// members matters: two neighbouring texts swapped would still compile. The threshold here is the
// config's tolerance, which the file stores under the key "threshold".
struct Values {
    std::string window_geometry;
    std::string mode;
    long long threshold;
    std::string output_format;
    std::string custom_color;
};

// Turns a saved config into the expectation for the loaded one, so a round trip needs no second
// list of values.
Values values_of(const AppConfig& config) {
    return {config.window_geometry, config.mode, config.tolerance, config.output_format,
            config.custom_color};
}

// What `config` writes: the file's bytes, line ends made the system's own.
void expect_saved_as(const AppConfig& config, const std::string& expected) {
    TempDir dir;
    config.save_to(dir / "settings.json");
    EXPECT_EQ(testing::read_file_bytes(dir / "settings.json"), testing::with_system_line_ends(expected));
}

// The settings loaded from a file that holds `content`.
AppConfig loaded_from_file_holding(const std::string& content) {
    TempDir dir;
    write_file(dir / "settings.json", content);
    // Starts from a fresh config, so whatever the file does not supply shows up as a default. The
    // config outlives the folder, which goes when this function returns.
    AppConfig config;
    config.load_from(dir / "settings.json");
    return config;
}

// The label goes into every message, since the tables run many rows through these same lines.
void expect_values(const AppConfig& config, const Values& expected, const std::string& label) {
    EXPECT_EQ(config.window_geometry, expected.window_geometry) << label;
    EXPECT_EQ(config.mode, expected.mode) << label;
    EXPECT_EQ(config.tolerance, expected.threshold) << label;
    EXPECT_EQ(config.output_format, expected.output_format) << label;
    EXPECT_EQ(config.custom_color, expected.custom_color) << label;
}

// Spelled out instead of read from a fresh AppConfig, so a changed default fails here and does not
// slip through unnoticed.
const Values DEFAULTS{"1080x780", "自动（优先保留原透明）", 20, "PNG", "#FFFFFF"};

// The threshold is pasted in as raw JSON, so the caller decides its type: 25 gives a number, while
// "25" with its quotes inside the argument gives a text. Two keys stand before it and two after
// it, none at its default, so the loaded values show whether loading went past the threshold.
std::string file_with_threshold(const std::string& threshold) {
    return R"({"window_geometry": "1200x900+5+5", "mode": "去黑底", "threshold": )" + threshold +
           R"(, "output_format": "TIFF", "custom_color": "#00FF00"})";
}

// Geometry and mode come from the file; the threshold and everything after it stay default.
Values stopped_at_threshold() { return {"1200x900+5+5", "去黑底", 20, "PNG", "#FFFFFF"}; }

// The counterpart for a threshold that was read: the keys on both sides of it are taken as well.
Values loaded_with_threshold(long long threshold) {
    return {"1200x900+5+5", "去黑底", threshold, "TIFF", "#00FF00"};
}

// Three kinds of trouble end differently. A threshold that does not convert stops loading but
// keeps the geometry and the mode, a text key of another type is passed over alone, and content
// that is not a valid JSON object leaves every default. A missing threshold is no failure:
// custom_color still loads, whereas an explicit null stops. Fractions are cut toward zero only for
// numbers, so -20.7 gives -20 but the text "2.5" stops loading.
TEST(AppConfigLoad, TakesWhatTheFileHoldsUntilTheFirstFailure) {
    const struct {
        const char* label;
        // Raw literals do not process escapes, so the rows with special bytes splice in ordinary
        // literals. C3 28 is a two-byte lead without its continuation byte, and ED A0 80 spells
        // the surrogate U+D800, which UTF-8 does not allow. Both make the whole file unreadable,
        // not just the mode, and so does a byte-order mark before otherwise good content.
        std::string content;
        Values expected;
    } cases[] = {
        {"whole file", file_with_threshold("35"), loaded_with_threshold(35)},
        {"Windows line endings", "{\r\n  \"mode\": \"去白底\",\r\n  \"threshold\": 9\r\n}",
         {"1080x780", "去白底", 9, "PNG", "#FFFFFF"}},
        {"fraction truncated", file_with_threshold("20.7"), loaded_with_threshold(20)},
        {"negative fraction toward zero", file_with_threshold("-20.7"), loaded_with_threshold(-20)},
        {"not limited to a byte", file_with_threshold("300"), loaded_with_threshold(300)},
        {"whole text", file_with_threshold(R"("25")"), loaded_with_threshold(25)},
        {"text with sign and blanks", file_with_threshold(R"(" -3 ")"), loaded_with_threshold(-3)},
        {"text with plus", file_with_threshold(R"("+7")"), loaded_with_threshold(7)},
        {"true", file_with_threshold("true"), loaded_with_threshold(1)},
        {"false", file_with_threshold("false"), loaded_with_threshold(0)},
        {"huge number saturates", file_with_threshold("1e30"), loaded_with_threshold(LLONG_MAX)},
        {"huge text saturates", file_with_threshold(R"("-99999999999999999999")"),
         loaded_with_threshold(LLONG_MIN)},
        {"text abc", file_with_threshold(R"("abc")"), stopped_at_threshold()},
        {"fraction as text", file_with_threshold(R"("2.5")"), stopped_at_threshold()},
        {"empty text", file_with_threshold(R"("")"), stopped_at_threshold()},
        {"null", file_with_threshold("null"), stopped_at_threshold()},
        {"array", file_with_threshold("[20]"), stopped_at_threshold()},
        {"object", file_with_threshold(R"({"v": 20})"), stopped_at_threshold()},
        {"missing keys keep defaults", R"({"custom_color": "#123456"})",
         {"1080x780", "自动（优先保留原透明）", 20, "PNG", "#123456"}},
        {"values taken unchecked", R"({"mode": "no such mode", "output_format": "png", "window_geometry": ""})",
         {"", "no such mode", 20, "png", "#FFFFFF"}},
        {"other types count as absent",
         R"({"window_geometry": 1200, "mode": {"a": 1}, "threshold": 40, "output_format": null, "custom_color": ["#000000"]})",
         {"1080x780", "自动（优先保留原透明）", 40, "PNG", "#FFFFFF"}},
        {"invalid JSON", R"({"mode": "去白底", )", DEFAULTS},
        {"empty file", "", DEFAULTS},
        {"an array", R"([{"mode": "去白底"}])", DEFAULTS},
        {"a number", "5", DEFAULTS},
        {"a text", R"("mode")", DEFAULTS},
        {"byte-order mark", "\xEF\xBB\xBF" + file_with_threshold("35"), DEFAULTS},
        {"invalid UTF-8", R"({"mode": "bad )" "\xC3\x28" R"(", "threshold": 5})", DEFAULTS},
        {"encoded surrogate", R"({"mode": ")" "\xED\xA0\x80" R"("})", DEFAULTS},
    };
    for (const auto& c : cases) {
        const AppConfig config = loaded_from_file_holding(c.content);
        expect_values(config, c.expected, c.label);
    }
}

TEST(AppConfigLoad, KeepsDefaultsWithoutAFileOrWithAFolderInItsPlace) {
    TempDir dir;
    fs::create_directory(dir / "folder.json");
    // Neither case may throw, since an exception here would fail the test. The config is made anew
    // for both names, so nothing carries over.
    for (const char* name : {"missing.json", "folder.json"}) {
        AppConfig config;
        config.load_from(dir / name);
        expect_values(config, DEFAULTS, name);
    }
}

TEST(AppConfigSave, WritesFiveKeysInOrderWithTwoBlankIndentAndNoFinalLineBreak) {
    // The output format is left alone on purpose of the expectation below: a basic key is written
    // even when it holds its default.
    AppConfig config;
    config.mode = "去指定颜色底";
    config.tolerance = -7;
    config.custom_color = "#FFCC00";
    config.window_geometry = "a \"quoted\"\\\tvalue";
    expect_saved_as(config,
                    "{\n"
                    "  \"window_geometry\": \"a \\\"quoted\\\"\\\\\\tvalue\",\n"
                    "  \"mode\": \"去指定颜色底\",\n"
                    "  \"threshold\": -7,\n"
                    "  \"output_format\": \"PNG\",\n"
                    "  \"custom_color\": \"#FFCC00\"\n"
                    "}");
}

TEST(AppConfigSave, RoundTripsEveryValueAndReplacesTheOldFileWhole) {
    TempDir dir;
    const fs::path file = dir / "settings.json";
    // Much longer than the new settings, with blanks that JSON would accept. If saving only wrote
    // over the beginning, the old object would still follow the new one, the file would be invalid
    // JSON, and loading would fall back to the defaults.
    write_file(file, std::string(4096, ' ') + "{\"mode\": \"left over\"}");
    AppConfig saved;
    // All five values differ from their defaults, so a key lost in saving or in loading cannot go
    // unnoticed.
    saved.window_geometry = "1300x900-0+0";
    saved.mode = "仅保留原透明";
    saved.tolerance = 255;
    saved.output_format = "TIFF";
    saved.custom_color = "#ABCDEF";
    saved.save_to(file);

    AppConfig loaded;
    loaded.load_from(file);
    expect_values(loaded, values_of(saved), "round trip");
    // A default-constructed iterator marks the end, so the distance is the number of entries: just
    // settings.json.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file stays beside the settings";
}

TEST(AppConfigSave, SwallowsFailuresAndLeavesNothingBehind) {
    TempDir dir;
    write_file(dir / "plain_file", "not a folder");
    fs::create_directory(dir / "taken.json");
    AppConfig config;
    // None of the three saves may let an exception out, and the checks below show that they change
    // nothing on the disk either.
    config.save_to(dir / "plain_file/settings.json");  // the parent is a file
    config.save_to(dir / "taken.json");                 // a folder stands at the path
    config.save_to(dir / "missing/folder/settings.json");
    EXPECT_EQ(testing::read_file_bytes(dir / "plain_file"), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir / "taken.json"));
    // Saving does not create missing parent folders.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // The two entries are the ones made above, plain_file and taken.json, so no partial or
    // temporary file was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(AppConfigSave, KeepsTheOldFileWhenTheFolderIsNotWritable) {
    // Where folder permissions do not hold the user back, as for root, the save would succeed and
    // the test would prove nothing.
    if (const auto reason = testing::why_folder_rights_do_not_bind()) GTEST_SKIP() << *reason;
    TempDir dir;
    const fs::path file = dir / "locked/settings.json";
    write_file(file, "{\"mode\": \"去白底\"}");
    // Takes away the right to create or rename entries in the folder, while the file's own
    // permissions stay as they were. The file can still be read for the check below.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    AppConfig config;
    config.save_to(file);
    EXPECT_EQ(testing::read_file_bytes(file), "{\"mode\": \"去白底\"}");
}

// The folders the dialogs last picked from: texts taken as they stand; any other type counts as
// absent, with every other key still taken. Like every key after the threshold, they are not
// taken when the threshold ends loading.
TEST(AppConfigDialogFolders, LoadsTextsAndPassesOverOtherTypes) {
    const struct {
        const char* label;
        std::string content;
        // An empty text stands for a folder that was not taken. Backslashes are doubled in both
        // columns for different reasons: in the raw JSON literal the pair is a JSON escape, in the
        // expected value it is a C++ escape, and both mean a single backslash.
        std::string input;
        std::string output;
        Values expected;
    } cases[] = {
        {"both texts",
         R"({"mode": "去白底", "last_input_dir": "D:\\图片\\输入", "last_output_dir": "/home/用户/输出 {1}", "custom_color": "#010203"})",
         "D:\\图片\\输入", "/home/用户/输出 {1}", {"1080x780", "去白底", 20, "PNG", "#010203"}},
        {"a five-key file", file_with_threshold("35"), "", "", loaded_with_threshold(35)},
        {"only the output folder", R"({"last_output_dir": "/out"})", "", "/out", DEFAULTS},
        {"number and boolean", R"({"last_input_dir": 7, "mode": "去黑底", "last_output_dir": true, "threshold": 9})",
         "", "", {"1080x780", "去黑底", 9, "PNG", "#FFFFFF"}},
        {"null and array", R"({"last_input_dir": null, "last_output_dir": ["/out"], "output_format": "TIFF"})", "", "",
         {"1080x780", "自动（优先保留原透明）", 20, "TIFF", "#FFFFFF"}},
        {"object", R"({"last_input_dir": {"path": "/in"}, "last_output_dir": "/out", "custom_color": "#000000"})", "",
         "/out", {"1080x780", "自动（优先保留原透明）", 20, "PNG", "#000000"}},
        {"threshold that stops loading",
         R"({"mode": "去黑底", "threshold": "abc", "last_input_dir": "/in", "last_output_dir": "/out"})", "", "",
         {"1080x780", "去黑底", 20, "PNG", "#FFFFFF"}},
    };
    for (const auto& c : cases) {
        const AppConfig config = loaded_from_file_holding(c.content);
        expect_values(config, c.expected, c.label);
        EXPECT_EQ(config.last_input_dir, c.input) << c.label;
        EXPECT_EQ(config.last_output_dir, c.output) << c.label;
    }
}

TEST(AppConfigDialogFolders, AreWrittenAfterTheFiveKeysEachOnlyWhenSet) {
    // Stops after the last value, without line break or brace, because what follows differs: a
    // tail is either the closing "\n}" or a comma and further keys.
    const std::string five_keys = "{\n"
                                  "  \"window_geometry\": \"1080x780\",\n"
                                  "  \"mode\": \"自动（优先保留原透明）\",\n"
                                  "  \"threshold\": 20,\n"
                                  "  \"output_format\": \"PNG\",\n"
                                  "  \"custom_color\": \"#FFFFFF\"";
    const struct {
        const char* input;
        const char* output;
        // The tail shows the JSON escaping too: the folder C:\照片 has one backslash and is written
        // with two. The input folder comes before the output folder when both are set.
        std::string tail;
    } cases[] = {
        {"", "", "\n}"},
        {"C:\\照片", "", ",\n  \"last_input_dir\": \"C:\\\\照片\"\n}"},
        {"", "/输出", ",\n  \"last_output_dir\": \"/输出\"\n}"},
        {"/in", "/out", ",\n  \"last_input_dir\": \"/in\",\n  \"last_output_dir\": \"/out\"\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " | " + c.output);
        AppConfig config;
        config.last_input_dir = c.input;
        config.last_output_dir = c.output;
        expect_saved_as(config, five_keys + c.tail);
    }
}

TEST(AppConfigDialogFolders, RoundTripOddFolderNames) {
    TempDir dir;
    AppConfig saved;
    saved.mode = "去黑底";
    // The backslash directly before a quote is the hard part: \" must be written as \\\". Escaping
    // the quote first and the backslashes afterwards would give \\\\" and end the text too early.
    // Braces, brackets, the dollar sign and the tab must pass through unchanged.
    saved.last_input_dir = "D:\\照片 {2024}\\\"引号\" [x] $y\ttab";
    // A line break inside a value must be escaped as well, since JSON allows no raw one in a text.
    saved.last_output_dir = "/home/用户/输出\n换行";
    saved.save_to(dir / "settings.json");
    AppConfig loaded;
    loaded.load_from(dir / "settings.json");
    expect_values(loaded, values_of(saved), "round trip");
    EXPECT_EQ(loaded.last_input_dir, saved.last_input_dir);
    EXPECT_EQ(loaded.last_output_dir, saved.last_output_dir);
}

// The refinements load typed: a word or boolean that names nothing leaves that one key at its
// default and every other key loaded. Like every key after the threshold, they are not taken
// when the threshold ends loading.
TEST(AppConfigRefinements, LoadWhatNamesAValueAndLeaveTheRestAtItsDefault) {
    // Everything off: hard edges and both flags false, as the row with these values written by
    // hand confirms.
    const MatteRefinements off{};
    const struct {
        const char* label;
        std::string content;
        // Filled in the order edges, clear_holes, uneven_background. The word for the edges must
        // match exactly, so "Soft" and the window's label are passed over. The flags take only
        // real booleans: 1 and "true" leave them off, unlike the threshold, which does read true
        // as 1.
        MatteRefinements expected;
        Values values;
    } cases[] = {
        {"a file written before the keys", file_with_threshold("35"), off, loaded_with_threshold(35)},
        {"all three", R"({"mode": "去白底", "edges": "soft", "clear_holes": true, "uneven_background": true})",
         {EdgeMode::soft, true, true}, {"1080x780", "去白底", 20, "PNG", "#FFFFFF"}},
        {"hard and false as written by hand", R"({"edges": "hard", "clear_holes": false, "uneven_background": false})",
         off, DEFAULTS},
        {"one flag", R"({"uneven_background": true, "output_format": "TIFF"})", {EdgeMode::hard, false, true},
         {"1080x780", "自动（优先保留原透明）", 20, "TIFF", "#FFFFFF"}},
        {"the window's label instead of the word", R"({"edges": "柔和（去色边）", "clear_holes": true})",
         {EdgeMode::hard, true, false}, DEFAULTS},
        {"a word in another case", R"({"edges": "Soft", "custom_color": "#010203"})", off,
         {"1080x780", "自动（优先保留原透明）", 20, "PNG", "#010203"}},
        {"flags as numbers and texts", R"({"edges": "soft", "clear_holes": 1, "uneven_background": "true"})",
         {EdgeMode::soft, false, false}, DEFAULTS},
        {"other types",
         R"({"edges": true, "clear_holes": null, "uneven_background": [true], "mode": "去黑底", "threshold": 9})",
         off, {"1080x780", "去黑底", 9, "PNG", "#FFFFFF"}},
        {"threshold that stops loading",
         R"({"mode": "去黑底", "threshold": "abc", "edges": "soft", "clear_holes": true, "uneven_background": true})",
         off, {"1080x780", "去黑底", 20, "PNG", "#FFFFFF"}},
    };
    for (const auto& c : cases) {
        const AppConfig config = loaded_from_file_holding(c.content);
        EXPECT_EQ(config.refinements, c.expected) << c.label;
        expect_values(config, c.values, c.label);
    }
}

// Each key only when it is not its default, between the options and the dialog folders: a file
// with everything off is byte for byte what the program wrote before the keys existed.
TEST(AppConfigRefinements, AreWrittenAfterTheFiveKeysEachOnlyWhenNotDefault) {
    const std::string five_keys = "{\n"
                                  "  \"window_geometry\": \"1080x780\",\n"
                                  "  \"mode\": \"自动（优先保留原透明）\",\n"
                                  "  \"threshold\": 20,\n"
                                  "  \"output_format\": \"PNG\",\n"
                                  "  \"custom_color\": \"#FFFFFF\"";
    const struct {
        MatteRefinements refinements;
        const char* input_dir;
        std::string tail;
    } cases[] = {
        {{}, "", "\n}"},
        {{EdgeMode::soft, false, false}, "", ",\n  \"edges\": \"soft\"\n}"},
        {{EdgeMode::hard, true, false}, "", ",\n  \"clear_holes\": true\n}"},
        {{EdgeMode::hard, false, true}, "", ",\n  \"uneven_background\": true\n}"},
        {{EdgeMode::soft, true, true}, "/in",
         ",\n  \"edges\": \"soft\",\n  \"clear_holes\": true,\n  \"uneven_background\": true,\n"
         "  \"last_input_dir\": \"/in\"\n}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        AppConfig config;
        config.refinements = c.refinements;
        // Keeps the choice in line with the refinements. Otherwise saving would add a "refine"
        // key, as it does for off with holes cleared, and the tails would not match.
        config.refine = batch::refine_choice_of(c.refinements);
        config.last_input_dir = c.input_dir;
        expect_saved_as(config, five_keys + c.tail);
    }
}

// The choice is written only where the three controls do not imply it, and reads back as it was;
// the user's own pick with nothing on reads back as off.
TEST(AppConfigRefinements, KeepWhoPicksThem) {
    const MatteRefinements none{};
    const MatteRefinements holes{EdgeMode::hard, true, false};
    const struct {
        batch::RefineChoice refine;
        MatteRefinements refinements;
        const char* written;  // the "refine" key's value, or nullptr for none
        // What a missing key means on loading: custom if a refinement is on, off if none is. That
        // is why off with holes must be written, as it would come back as custom, and why custom
        // with nothing on is the one row that comes back changed. The automatic choice is never
        // implied, so it is written in both of its rows.
        batch::RefineChoice loaded;
    } cases[] = {
        {batch::RefineChoice::off, none, nullptr, batch::RefineChoice::off},
        {batch::RefineChoice::off, holes, "off", batch::RefineChoice::off},
        {batch::RefineChoice::automatic, none, "auto", batch::RefineChoice::automatic},
        {batch::RefineChoice::automatic, holes, "auto", batch::RefineChoice::automatic},
        {batch::RefineChoice::custom, holes, nullptr, batch::RefineChoice::custom},
        {batch::RefineChoice::custom, none, nullptr, batch::RefineChoice::off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(batch::refine_choice_word(c.refine));
        TempDir dir;
        AppConfig saved;
        saved.refine = c.refine;
        saved.refinements = c.refinements;
        saved.save_to(dir / "settings.json");
        const std::string text = testing::read_file_bytes(dir / "settings.json");
        if (c.written) {
            EXPECT_NE(text.find(std::string("\"refine\": \"") + c.written + "\""), std::string::npos) << text;
        } else {
            // The quotes belong to the search, so only the key itself can match and not a longer
            // word.
            EXPECT_EQ(text.find("\"refine\""), std::string::npos) << text;
        }
        AppConfig loaded;
        loaded.load_from(dir / "settings.json");
        EXPECT_EQ(loaded.refine, c.loaded);
        // The refinements survive whatever the choice is: off with clear_holes set still reads
        // back with clear_holes set.
        EXPECT_EQ(loaded.refinements, c.refinements);
    }
}

// Covers the combination with everything off as well, where no refinement key is written and
// loading must arrive at the same values from the defaults.
TEST(AppConfigRefinements, RoundTripEveryCombination) {
    for (const EdgeMode edges : ALL_EDGE_MODES) {
        for (const bool clear_holes : {false, true}) {
            for (const bool uneven_background : {false, true}) {
                const MatteRefinements refinements{edges, clear_holes, uneven_background};
                TempDir dir;
                AppConfig saved;
                saved.mode = "去黑底";
                saved.refinements = refinements;
                saved.refine = batch::refine_choice_of(refinements);
                saved.save_to(dir / "settings.json");
                AppConfig loaded;
                loaded.load_from(dir / "settings.json");
                EXPECT_EQ(loaded.refinements, refinements)
                    << batch::edge_mode_word(edges) << " " << clear_holes << " " << uneven_background;
                expect_values(loaded, values_of(saved), "round trip");
            }
        }
    }
}

// The output's keys: typed, each written only when set, after the refinements; a value that does
// not read keeps its default.
TEST(AppConfigOutput, RoundTripsWhatIsSetAndPassesOverWhatDoesNotRead) {
    AppConfig saved;
    saved.refinements.clear_holes = true;
    // Matches the cleared holes, so no "refine" key is written. The text searched for below needs
    // "background" right after "clear_holes".
    saved.refine = batch::RefineChoice::custom;
    // Given as margin, canvas, enlarging and background, but written with the background first.
    // Margin{5, true} becomes "5%", CanvasSize{800, 800} becomes "800x800", and Rgb{0, 0x80, 0xFF}
    // becomes "#0080FF", with the zero padded to two digits.
    saved.layout = {Margin{5, true}, CanvasSize{800, 800}, true, Rgb{0, 0x80, 0xFF}};
    saved.quality = 85;
    saved.compression = Compression::fast;
    saved.keep_folders = true;
    saved.last_output_dir = "/out";
    TempDir dir;
    saved.save_to(dir / "settings.json");
    // One unbroken search text checks the order and also that no other key stands between these.
    EXPECT_NE(testing::read_file_bytes(dir / "settings.json")
                  .find(testing::with_system_line_ends("  \"clear_holes\": true,\n  \"background\": \"#0080FF\",\n"
                                                       "  \"trim\": \"5%\",\n  \"canvas\": \"800x800\",\n"
                                                       "  \"enlarge_to_canvas\": true,\n  \"quality\": 85,\n"
                                                       "  \"compression\": \"fast\",\n  \"keep_folders\": true,\n"
                                                       "  \"last_output_dir\"")),
              std::string::npos);
    AppConfig loaded;
    loaded.load_from(dir / "settings.json");
    EXPECT_EQ(loaded.layout, saved.layout);
    EXPECT_EQ(loaded.quality, 85);
    EXPECT_EQ(loaded.compression, Compression::fast);
    EXPECT_TRUE(loaded.keep_folders);

    // Every output key holds something close to a good value but not readable: a colour name, a
    // canvas as a bare number, a quality of 0, a Chinese label in place of the compression word,
    // flags that are not booleans. The mode stands last and must still load, which shows that none
    // of them ends loading.
    const AppConfig unreadable = loaded_from_file_holding(
        R"({"background": "blue", "trim": "5 px", "canvas": 800, "enlarge_to_canvas": "yes", "quality": 0,)"
        R"( "compression": "速度优先", "keep_folders": 1, "mode": "去黑底"})");
    EXPECT_EQ(unreadable.layout, OutputLayout{});
    // No value at all is the default for the quality, not some number.
    EXPECT_EQ(unreadable.quality, std::nullopt);
    EXPECT_EQ(unreadable.compression, Compression::smallest);
    EXPECT_FALSE(unreadable.keep_folders);
    EXPECT_EQ(unreadable.mode, "去黑底");
}

TEST(AppConfigPath, NamesTheSettingsFileWhateverTheWorkingFolder) {
    const fs::path before = AppConfig::config_path();
    TempDir elsewhere;
    // Remembered before the move and put back before the checks, so later tests run in the usual
    // folder and the temporary one is no longer in use when it is removed.
    const fs::path working = fs::current_path();
    fs::current_path(elsewhere.path());
    const fs::path after = AppConfig::config_path();
    fs::current_path(working);
    EXPECT_EQ(before, after);
    // Needed beside the comparison: a relative path would be equal both times and still name a
    // different file from each working folder.
    EXPECT_TRUE(before.is_absolute());
    EXPECT_EQ(before.filename(), "transparent_batch_v1_config.json");
}

}  // namespace
}  // namespace vitrell
