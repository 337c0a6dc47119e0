// The count of listed files under the list: where it sits, and that it follows every change.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "listed_files_fixture.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// Checks that the label under the file list states the number of listed rows after each way of
// changing the list, and that it lines up with the hint and the scroll bar. One test runs a chain
// of changes in a single window and compares the label with the rows after each; the other reads
// the laid-out geometry through Tk. Files come from the fixture's temporary folder, and its
// helpers queue the dialog answers before pressing the buttons.
class FileCountTest : public ListedFilesKeyboardTest {
protected:
    void SetUp() override {
        ListedFilesKeyboardTest::SetUp();
        open_window();
    }
    std::string count() { return option_of(FILE_COUNT, "-text"); }
    // For x and y, Tk answers relative to the widget's parent, so two results compare directly
    // only between children of the same frame.
    int winfo(const char* what, const std::string& widget) {
        return std::stoi(interp().call({"winfo", what, widget}).text());
    }
};

TEST_F(FileCountTest, FollowsEveryChangeOfTheList) {
    EXPECT_EQ(count(), "共 0 个文件");

    const fs::path a = make_file("a.png");
    const fs::path b = make_file("b.jpg");
    const fs::path notes = make_file("notes.txt");
    make_file("sub/c.webp");
    make_file("sub/d.bmp");
    make_file("dropped/1.png");
    make_file("dropped/2.tif");
    make_file("dropped/3.png");
    make_file("docs/readme.txt");

    // The steps share one window and run in order, so each row count builds on the one before.
    // Adding a.png and b.jpg gives 2 (notes.txt is passed over), the folder sub makes 4, and the
    // drop replaces these with the 3 images in dropped.
    const struct {
        const char* label;
        std::function<void()> change;
        size_t rows;
    } steps[] = {
        {"add files", [&] { add_files({a, notes, b}); }, 2},
        {"add files already listed", [&] { add_files({b, a}); }, 2},
        {"add folder", [&] { add_folder(temp.path() / "sub"); }, 4},
        {"drop onto the list", [&] { deliver_drop(FILE_LIST, drop_data({temp.path() / "dropped"})); }, 3},
        {"drop without images", [&] { deliver_drop(FILE_LIST, drop_data({temp.path() / "docs"})); }, 3},
        {"cancelled file dialog", [&] { add_files({}); }, 3},
        {"remove selected",
         [&] {
             interp().call({FILE_LIST, "selection", "set", 0});
             press(REMOVE_BUTTON);
         },
         2},
        {"Delete key",
         [&] {
             // Tk sends generated key events to the window with the focus, so the list must hold
             // it first.
             interp().call({"focus", "-force", FILE_LIST});
             interp().call({FILE_LIST, "selection", "set", 1});
             interp().call({"event", "generate", FILE_LIST, "<Key-Delete>"});
         },
         1},
        {"add files after removing", [&] { add_files({a}); }, 2},
        {"clear", [&] { press(CLEAR_BUTTON); }, 0},
        {"clear when empty", [&] { press(CLEAR_BUTTON); }, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        step.change();
        interp().update();
        // A wrong row count ends the test here, since later steps would start from the wrong list.
        ASSERT_EQ(listed_rows().size(), step.rows);
        EXPECT_EQ(count(), "共 " + std::to_string(step.rows) + " 个文件");
    }
}

// The count sits at the right end of the hint's row, in line with the scroll bar's right edge;
// the hint stays where it was, at the left.
TEST_F(FileCountTest, SitsAtTheRightEndOfTheHintRow) {
    add_files({make_file("a.png")});
    // Lets Tk finish the layout; before that, positions and widths are not final.
    interp().update();
    EXPECT_EQ(interp().call({"winfo", "parent", FILE_COUNT}).text(), ".main.files");
    EXPECT_EQ(option_of(FILE_HINT, "-text"), "可拖入图片文件或整个文件夹；支持 PNG / JPG / TIFF / WEBP / BMP");
    const std::string hint_grid = interp().call({"grid", "info", FILE_HINT}).text();
    EXPECT_NE(hint_grid.find("-column 0 -row 1 -columnspan 2"), std::string::npos) << hint_grid;
    EXPECT_NE(hint_grid.find("-sticky w"), std::string::npos) << hint_grid;

    const std::string scrollbar = ".main.files.scroll";
    EXPECT_EQ(winfo("y", FILE_COUNT), winfo("y", FILE_HINT));
    // Right edges are x plus width: a count at 700, 80 wide, would match a scroll bar at 765, 15
    // wide, both ending at 780.
    EXPECT_EQ(winfo("x", FILE_COUNT) + winfo("width", FILE_COUNT), winfo("x", scrollbar) + winfo("width", scrollbar));
    // The hint spans both columns, so the grid alone would not keep the two texts apart.
    EXPECT_LT(winfo("x", FILE_HINT) + winfo("width", FILE_HINT), winfo("x", FILE_COUNT)) << "they overlap";
    EXPECT_EQ(winfo("x", FILE_HINT), winfo("x", FILE_LIST));
}

}  // namespace
}  // namespace vitrell::testing
