// The file and folder dialogs start in the folder last picked from: the two input dialogs share
// one, the output-folder dialog keeps its own, and both are kept for the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "listed_files_fixture.hpp"
#include "settings/app_config.hpp"
#include "support/file_contents.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

class DialogFoldersTest : public ListedFilesTest {
protected:
    // The starting folder the last dialog was given; nothing when it was given none.
    std::optional<std::string> last_start() {
        const std::vector<DialogCall> calls = dialog_calls();
        if (calls.empty()) {
            ADD_FAILURE() << "no dialog was opened";
            return std::nullopt;
        }
        return calls.back().option("-initialdir");
    }
    // Opens the dialog behind `button`, cancels it, and returns where it started.
    std::optional<std::string> start_of(const char* button) {
        answer_directory("");  // also an empty file list
        press(button);
        return last_start();
    }
    AppConfig stored() {
        AppConfig config;
        config.load_from(settings_file());
        return config;
    }
    // `value` as a JSON text; folder names here hold no control characters.
    static std::string json_text(const std::string& value) {
        std::string quoted = "\"";
        for (const char c : value) {
            if (c == '"' || c == '\\') quoted.push_back('\\');
            quoted.push_back(c);
        }
        return quoted + "\"";
    }
    std::string settings_text() const { return read_file_bytes(settings_file()); }
};

TEST_F(DialogFoldersTest, InputDialogsShareTheLastPickedFolderAndTheOutputDialogKeepsItsOwn) {
    open_window();
    const fs::path a = make_file("照片 A/a.png");
    const fs::path b = make_file("照片 A/b.png");
    const fs::path folder_b = make_folder("B {x}");
    make_file("B {x}/c.png");
    const fs::path output = make_folder("输出 [1]");
    const fs::path dropped = make_folder("dropped");
    make_file("dropped/d.png");
    const std::string none = "(none)";

    const struct {
        const char* label;
        std::function<void()> action;  // leaves a dialog call last
        std::string input_start;
        std::string output_start;
    } steps[] = {
        {"nothing picked yet", [] {}, none, none},
        {"files picked: the first one's folder", [&] { add_files({b, a}); }, text(a.parent_path()), none},
        {"a folder picked", [&] { add_folder(folder_b); }, text(folder_b), none},
        {"output folder picked", [&] { choose_output(output); }, text(folder_b), text(output)},
        {"drops are not dialogs",
         [&] {
             deliver_drop(FILE_LIST, drop_data({dropped}));
             deliver_drop(OUTPUT_PANEL, drop_data({dropped}));
         },
         text(folder_b), text(output)},
        {"picked files that are not images", [&] { add_files({make_file("文档/readme.txt")}); },
         text(temp.path() / path_from_utf8("文档")), text(output)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.action();
        EXPECT_EQ(start_of(ADD_FILES_BUTTON).value_or(none), step.input_start);
        EXPECT_EQ(start_of(ADD_FOLDER_BUTTON).value_or(none), step.input_start);
        EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON).value_or(none), step.output_start);
        // The cancelled dialogs just opened forgot nothing: the next ones start in the same place.
        EXPECT_EQ(start_of(ADD_FILES_BUTTON).value_or(none), step.input_start);
        EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON).value_or(none), step.output_start);
    }
}

TEST_F(DialogFoldersTest, AFolderGoneOrReplacedByAFileIsPassedOverUntilItIsBack) {
    open_window();
    const fs::path input = make_folder("in");
    const fs::path output = make_folder("out");
    add_folder(input);
    choose_output(output);
    ASSERT_EQ(start_of(ADD_FOLDER_BUTTON), text(input));
    ASSERT_EQ(start_of(CHOOSE_OUTPUT_BUTTON), text(output));

    fs::remove(input);
    fs::remove(output);
    EXPECT_EQ(start_of(ADD_FILES_BUTTON), std::nullopt);
    EXPECT_EQ(start_of(ADD_FOLDER_BUTTON), std::nullopt);
    EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON), std::nullopt);

    write_file(input, "a file where the folder was");
    EXPECT_EQ(start_of(ADD_FOLDER_BUTTON), std::nullopt);

    fs::remove(input);
    fs::create_directory(input);
    fs::create_directory(output);
    EXPECT_EQ(start_of(ADD_FILES_BUTTON), text(input));
    EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON), text(output));
}

TEST_F(DialogFoldersTest, ClosingKeepsBothFoldersForTheNextStart) {
    open_window();
    const fs::path photo = make_file("照片 {1} [x]/a.png");
    const fs::path output = make_folder("输出 [q] $x");
    add_files({photo});
    choose_output(output);
    request_close();
    ASSERT_TRUE(window_destroyed());
    EXPECT_EQ(stored().last_input_dir, text(photo.parent_path()));
    EXPECT_EQ(stored().last_output_dir, text(output));

    restart_in(test_environment());
    EXPECT_EQ(start_of(ADD_FILES_BUTTON), text(photo.parent_path()));
    EXPECT_EQ(start_of(ADD_FOLDER_BUTTON), text(photo.parent_path()));
    EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON), text(output));
}

// A file without the two keys, or with other types under them, opens as before: the dialogs start
// where Tk starts them and every other key is still taken. A folder gone for now (an unplugged
// drive) is passed over but kept for a later start.
TEST_F(DialogFoldersTest, OpensFromFilesWithoutOrWithOddFolderKeys) {
    const fs::path input = make_folder("输入");
    const fs::path output = make_folder("输出");
    const std::string missing = text(temp.path() / "unplugged");
    const struct {
        const char* label;
        std::string extra_keys;  // after "mode"
        std::optional<std::string> input_start;
        std::optional<std::string> output_start;
        std::string kept_input;  // what closing writes back
        std::string kept_output;
    } cases[] = {
        {"without the keys", "", std::nullopt, std::nullopt, "", ""},
        {"both folders",
         R"(, "last_input_dir": )" + json_text(text(input)) + R"(, "last_output_dir": )" + json_text(text(output)),
         text(input), text(output), text(input), text(output)},
        {"other types", R"(, "last_input_dir": 5, "last_output_dir": ["x"])", std::nullopt, std::nullopt, "", ""},
        {"null and an object", R"(, "last_input_dir": null, "last_output_dir": {"a": "b"})", std::nullopt,
         std::nullopt, "", ""},
        {"empty texts", R"(, "last_input_dir": "", "last_output_dir": "")", std::nullopt, std::nullopt, "", ""},
        {"a folder gone for now", R"(, "last_input_dir": )" + json_text(missing), std::nullopt, std::nullopt,
         missing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_file(settings_file(), R"({"mode": "去黑底")" + c.extra_keys + R"(, "output_format": "TIFF"})");
        restart_in(test_environment());
        EXPECT_EQ(shown(MODE_LIST), "去黑底");
        EXPECT_EQ(shown(FORMAT_LIST), "TIFF");
        EXPECT_EQ(start_of(ADD_FILES_BUTTON), c.input_start);
        EXPECT_EQ(start_of(ADD_FOLDER_BUTTON), c.input_start);
        EXPECT_EQ(start_of(CHOOSE_OUTPUT_BUTTON), c.output_start);
        request_close();
        EXPECT_EQ(stored().last_input_dir, c.kept_input);
        EXPECT_EQ(stored().last_output_dir, c.kept_output);
        // A key is written only when its folder is set.
        EXPECT_EQ(settings_text().find("\"last_input_dir\"") != std::string::npos, !c.kept_input.empty());
        EXPECT_EQ(settings_text().find("\"last_output_dir\"") != std::string::npos, !c.kept_output.empty());
    }
}

}  // namespace
}  // namespace vitrell::testing
