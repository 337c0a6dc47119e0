// The Delete key on the job list does what "移除选中" does, and only there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "listed_files_fixture.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

class DeleteKeyTest : public ListedFilesKeyboardTest {
protected:
    void SetUp() override {
        ListedFilesKeyboardTest::SetUp();
        open_window();
        for (const char* name : {"0.png", "1.png", "2.png", "3.png", "4.png"}) files.push_back(make_file(name));
        // The window has the keyboard, as when the user works in it.
        interp().call({"focus", "-force", "."});
        interp().update();
    }

    // A click on a row as the user makes it, with Control held to add to the selection. Clicks are
    // a second apart, so that two on one row never make the double click that opens the preview.
    void click_row(int row, bool control) {
        interp().call({FILE_LIST, "see", row});
        interp().update();
        const std::vector<tcl::TclObj> box = interp().call({FILE_LIST, "bbox", row}).elements();
        ASSERT_EQ(box.size(), 4u) << "row " << row << " is not shown";
        const int x = std::stoi(box[0].text()) + 2;
        const int y = std::stoi(box[1].text()) + std::stoi(box[3].text()) / 2;
        const std::string modifier = control ? "Control-" : "";
        click_time += 1000;
        for (const char* event : {"ButtonPress-1>", "ButtonRelease-1>"}) {
            interp().call({"event", "generate", FILE_LIST, "<" + modifier + event, "-x", x, "-y", y, "-time",
                           click_time});
        }
        interp().update();
    }
    // The key goes to the widget that has the keyboard.
    void press_delete_on(const char* widget) {
        interp().call({"focus", "-force", widget});
        interp().call({"event", "generate", widget, "<Key-Delete>"});
        interp().update();
    }

    // What the user sees after a removal.
    struct Outcome {
        std::vector<std::string> rows;
        std::vector<std::string> new_log_lines;
        std::string output_folder;
        std::string count;
        bool operator==(const Outcome&) const = default;
    };
    // Lists the five files afresh, selects `selection` and removes it the given way.
    Outcome remove_rows(const std::vector<int>& selection, bool by_key) {
        press(CLEAR_BUTTON);
        add_files(files);
        for (size_t i = 0; i < selection.size(); ++i) click_row(selection[i], i > 0);
        const size_t log_length = log_lines().size();
        if (by_key) {
#ifndef _WIN32
            // Under Wine, without a window manager, the window never becomes active, and only a
            // forced focus reaches a widget.
            EXPECT_EQ(interp().call({"focus"}).text(), FILE_LIST) << "a click leaves the keyboard on the list";
#endif
            press_delete_on(FILE_LIST);
        } else {
            press(REMOVE_BUTTON);
        }
        const std::vector<std::string> lines = log_lines();
        return {listed_rows(), std::vector<std::string>(lines.begin() + static_cast<long>(log_length), lines.end()),
                shown(OUTPUT_FIELD), option_of(FILE_COUNT, "-text")};
    }

    std::vector<fs::path> files;
    long long click_time = 0;
};

TEST_F(DeleteKeyTest, RemovesTheClickedRowsExactlyAsTheButtonDoes) {
    const std::vector<std::vector<int>> selections = {{0, 2, 4}, {1}, {3, 4}, {4, 0}, {0, 1, 2, 3, 4}};
    for (const std::vector<int>& selection : selections) {
        SCOPED_TRACE(::testing::PrintToString(selection));
        std::vector<fs::path> kept;
        for (int i = 0; i < 5; ++i) {
            if (std::find(selection.begin(), selection.end(), i) == selection.end()) kept.push_back(files[i]);
        }
        const Outcome by_key = remove_rows(selection, true);
        EXPECT_EQ(by_key.rows, path_texts(kept));
        EXPECT_EQ(interp().call({FILE_LIST, "curselection"}).text(), "");
        EXPECT_EQ(by_key, remove_rows(selection, false));
    }
}

TEST_F(DeleteKeyTest, WithNothingSelectedTheKeyChangesNothing) {
    add_files(files);
    set_shown(OUTPUT_FIELD, "typed by hand");
    const std::vector<std::string> log_before = log_lines();
    interp().call({"focus", FILE_LIST});
    press_delete_on(FILE_LIST);
    EXPECT_EQ(listed_rows(), path_texts(files));
    EXPECT_EQ(log_lines(), log_before);
    EXPECT_EQ(shown(OUTPUT_FIELD), "typed by hand");
}

// Delete in the output field edits the field; the rows selected in the list stay listed.
TEST_F(DeleteKeyTest, DeleteElsewhereLeavesTheListAlone) {
    add_files(files);
    click_row(1, false);
    interp().call({"focus", OUTPUT_FIELD});
    interp().call({OUTPUT_FIELD, "icursor", 0});
    interp().update();
    const std::string field_before = shown(OUTPUT_FIELD);
    press_delete_on(OUTPUT_FIELD);
    EXPECT_EQ(listed_rows(), path_texts(files));
    EXPECT_EQ(shown(OUTPUT_FIELD), field_before.substr(1)) << "the key went to the field";
}

}  // namespace
}  // namespace vitrell::testing
