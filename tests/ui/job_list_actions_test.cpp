// The job list as the buttons change it: adding, replacing, removing, clearing, and the output
// folder that follows the first file until the user fixes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/codecs/format_table.hpp"
#include "platform/utf8_path.hpp"
#include "support/temp_dir.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

class JobListTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open_window();
    }
    // Creates the file (content does not matter until a run) and returns its resolved path.
    // `relative` is UTF-8 text, as every name in these tests.
    fs::path make_file(std::string_view relative) {
        write_file(temp / relative, "not really an image");
        return fs::canonical(temp / relative);
    }
    static std::string text(const fs::path& path) { return path_to_utf8(path); }
    static std::string output_beside(const fs::path& file) {
        return text(file.parent_path() / path_from_utf8("透明输出"));
    }
    static std::string drop_data(const std::vector<fs::path>& paths) {
        std::vector<tcl::TclObj> items;
        for (const fs::path& path : paths) items.emplace_back(text(path));
        return tcl::TclObj::list(items).text();
    }
    void add_files(const std::vector<fs::path>& files) {
        answer_open_files(files);
        press(ADD_FILES_BUTTON);
    }
    // A locked output folder outlives adding a file elsewhere, removing a row and clearing the list.
    void expect_folder_kept_through_list_changes(const std::string& kept) {
        add_files({make_file("elsewhere/b.png")});
        EXPECT_EQ(shown(OUTPUT_FIELD), kept);
        interp().call({FILE_LIST, "selection", "set", 0});
        press(REMOVE_BUTTON);
        EXPECT_EQ(shown(OUTPUT_FIELD), kept);
        press(CLEAR_BUTTON);
        EXPECT_EQ(shown(OUTPUT_FIELD), kept);
    }

    TempDir temp;
};

TEST_F(JobListTest, AddFilesMergesSupportedFilesAndSaysHowManyWereAdded) {
    const fs::path a = make_file("a.png");
    const fs::path b = make_file("sub/B.JPG");
    const fs::path notes = make_file("notes.txt");
    const fs::path dot_png = make_file(".png");

    add_files({a, notes, b, dot_png});
    EXPECT_EQ(log_lines().back(), "已新增 2 个文件，当前共 2 个。");
    EXPECT_EQ(listed_rows(), path_texts({a, b}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(a));

    add_files({b, a});
    EXPECT_EQ(log_lines().back(), "已新增 0 个文件，当前共 2 个。");
    EXPECT_EQ(listed_rows(), path_texts({a, b}));

    // A folder holding a listed file does not list it twice.
    const fs::path c = make_file("sub/c.webp");
    answer_directory(text(temp.path() / "sub"));
    press(ADD_FOLDER_BUTTON);
    EXPECT_EQ(log_lines().back(), "已新增 1 个文件，当前共 3 个。");
    EXPECT_EQ(listed_rows(), path_texts({a, b, c}));
}

// The elements of a Tcl list, as texts.
std::vector<std::string> texts_of(const tcl::TclObj& list) {
    std::vector<std::string> texts;
    for (const tcl::TclObj& element : list.elements()) texts.push_back(element.text());
    return texts;
}

TEST_F(JobListTest, FileDialogAsksForSeveralImagesWithAPatternListFilter) {
    add_files({make_file("a.png")});
    const std::vector<DialogCall> calls = dialog_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "tk_getOpenFile");
    EXPECT_EQ(calls[0].option("-title"), "选择图片文件");
    EXPECT_EQ(calls[0].option("-multiple"), "1");
    EXPECT_FALSE(calls[0].option("-initialdir"));

    const std::vector<tcl::TclObj> filters = tcl::TclObj(*calls[0].option("-filetypes")).elements();
    ASSERT_EQ(filters.size(), 2u);
    const std::vector<tcl::TclObj> images = filters[0].elements();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].text(), "图片文件");
    std::vector<std::string> expected = {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.webp", "*.tif", "*.tiff"};
#ifndef _WIN32
    // Tk's own X11 dialog matches with glob, which minds case: the any-case forms follow.
    expected.insert(expected.end(), {"*.[pP][nN][gG]", "*.[jJ][pP][gG]", "*.[jJ][pP][eE][gG]", "*.[bB][mM][pP]",
                                     "*.[wW][eE][bB][pP]", "*.[tT][iI][fF]", "*.[tT][iI][fF][fF]"});
#endif
    EXPECT_EQ(texts_of(images[1]), expected);
    EXPECT_EQ(filters[1].text(), tcl::TclObj::list({"全部文件", "*.*"}).text());
}

#ifndef _WIN32
// A camera's IMG_0001.JPG shows in the dialog's image filter, which Tk's X11 dialog applies with
// glob over the folder.
TEST_F(JobListTest, FileDialogFilterShowsImagesWhateverTheCaseOfTheirExtension) {
    const std::vector<std::string> images = {"IMG_0001.JPG", "a.png", "b.Png", "c.Jpeg", "d.BMP", "e.WebP", "f.TIFF", "g.tif"};
    for (const std::string& name : images) make_file("shots/" + name);
    for (const char* other : {"notes.txt", "h.jpg.bak", "JPG"}) make_file(std::string("shots/") + other);
    add_files({make_file("a.png")});
    const std::vector<DialogCall> calls = dialog_calls();
    ASSERT_EQ(calls.size(), 1u);
    const tcl::TclObj patterns = tcl::TclObj(*calls[0].option("-filetypes")).elements().at(0).elements().at(1);
    std::vector<tcl::TclObj> words = {"glob", "-tails", "-nocomplain", "-directory", text(temp.path() / "shots"), "--"};
    for (const tcl::TclObj& pattern : patterns.elements()) words.push_back(pattern);
    std::vector<std::string> shown_names = texts_of(interp().call({"lsort", "-unique", interp().call(words)}));
    std::vector<std::string> expected = images;
    std::ranges::sort(expected);
    EXPECT_EQ(shown_names, expected);
}
#endif

// A format added to the program is offered by the dialog too, once each extension.
TEST_F(JobListTest, FileDialogOffersEveryExtensionOfEveryFormatRead) {
    add_files({make_file("a.png")});
    const std::vector<DialogCall> calls = dialog_calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<tcl::TclObj> filters = tcl::TclObj(*calls[0].option("-filetypes")).elements();
    ASSERT_FALSE(filters.empty());
    const std::vector<tcl::TclObj> images = filters[0].elements();
    ASSERT_EQ(images.size(), 2u);
    std::vector<std::string> offered = texts_of(images[1]);
    // The plain patterns; on X11 each is followed by its any-case form.
    std::erase_if(offered, [](const std::string& pattern) { return pattern.find('[') != std::string::npos; });
    std::vector<std::string> read;
    for (const ImageFormatRow& row : image_format_rows()) {
        for (const std::string_view extension : row.extensions) read.push_back("*" + std::string(extension));
    }
    std::ranges::sort(offered);
    std::ranges::sort(read);
    EXPECT_EQ(offered, read);
}

TEST_F(JobListTest, CancelledDialogsChangeNothingAndLogNothing) {
    add_files({make_file("a.png")});
    const std::vector<std::string> log_before = log_lines();
    const std::string output_before = shown(OUTPUT_FIELD);

    answer_directory("");  // the file dialog answers an empty list
    press(ADD_FILES_BUTTON);
    answer_directory("");
    press(ADD_FOLDER_BUTTON);
    answer_directory("");
    press(CHOOSE_OUTPUT_BUTTON);

    EXPECT_EQ(dialog_calls().size(), 4u);
    EXPECT_EQ(log_lines(), log_before);
    EXPECT_EQ(shown(OUTPUT_FIELD), output_before);
    EXPECT_EQ(listed_rows().size(), 1u);
    // The cancelled folder dialog fixed nothing: the folder still follows the list.
    press(CLEAR_BUTTON);
    const fs::path b = make_file("other/b.png");
    add_files({b});
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(b));
}

// Adding through the file dialog, and replacing through a drop onto the list.
TEST_F(JobListTest, NothingFoundKeepsListAndOutputFolder) {
    const fs::path a = make_file("a.png");
    add_files({a});
    make_file("docs/readme.txt");
    const std::vector<fs::path> nothing_usable = {temp.path() / "docs", "", temp / "missing.png"};
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "dropped" : "added");
        if (replace) {
            EXPECT_EQ(deliver_drop(FILE_LIST, drop_data(nothing_usable)), "break");
        } else {
            add_files(nothing_usable);
        }
        EXPECT_EQ(log_lines().back(), "未找到可处理的图片文件。");
        EXPECT_EQ(listed_rows(), path_texts({a}));
        EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(a));
    }
}

TEST_F(JobListTest, ReplaceMakesTheGatheredFilesTheWholeList) {
    add_files({make_file("old/a.png"), make_file("old/b.png")});
    const fs::path n1 = make_file("new/1.png");
    const fs::path n2 = make_file("new/2.tif");
    deliver_drop(FILE_LIST, drop_data({n2, temp.path() / "new"}));
    EXPECT_EQ(log_lines().back(), "已替换导入，共 2 个文件。");
    EXPECT_EQ(listed_rows(), path_texts({n2, n1}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(n2));
}

TEST_F(JobListTest, FolderIsWalkedComponentByComponent) {
    const fs::path b = make_file("F/b.png");
    const fs::path x = make_file("F/a/x.png");
    answer_directory(text(temp.path() / "F"));
    press(ADD_FOLDER_BUTTON);
    EXPECT_EQ(dialog_calls().back().option("-title"), "选择图片文件夹");
    EXPECT_EQ(listed_rows(), path_texts({x, b}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(x));
}

// An earlier run left its results in the default output folder; adding the photo folder again lists
// the photos only and says which folder it passed over. Chosen itself, that folder is walked.
TEST_F(JobListTest, AddingAFolderAgainPassesOverItsEarlierOutputFolder) {
    std::vector<fs::path> photos;
    for (const char* name : {"F/1.jpg", "F/2.jpg", "F/3.jpg"}) photos.push_back(make_file(name));
    const std::vector<fs::path> results = {make_file("F/透明输出/1.png"), make_file("F/透明输出/2.png")};
    const fs::path output_folder = results.front().parent_path();

    answer_directory(text(temp.path() / "F"));
    press(ADD_FOLDER_BUTTON);
    EXPECT_EQ(listed_rows(), path_texts(photos));
    std::vector<std::string> lines = log_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "已跳过以前的输出文件夹（其中的结果不再导入）：" + text(output_folder));
    EXPECT_EQ(lines.back(), "已新增 3 个文件，当前共 3 个。");

    answer_directory(text(output_folder));
    press(ADD_FOLDER_BUTTON);
    EXPECT_EQ(log_lines().back(), "已新增 2 个文件，当前共 5 个。");
    EXPECT_EQ(listed_rows().size(), 5u);
}

TEST_F(JobListTest, RemoveSelectedRemovesExactlyTheSelectedRows) {
    std::vector<fs::path> files;
    for (const char* name : {"0.png", "1.png", "2.png", "3.png", "4.png"}) files.push_back(make_file(name));
    const std::vector<std::vector<int>> selections = {{0, 2, 4}, {1}, {3, 4}, {0, 1, 2, 3, 4}, {4, 0}};
    for (const std::vector<int>& selection : selections) {
        SCOPED_TRACE(::testing::PrintToString(selection));
        press(CLEAR_BUTTON);
        add_files(files);
        for (int row : selection) interp().call({FILE_LIST, "selection", "set", row});
        const size_t log_length = log_lines().size();

        press(REMOVE_BUTTON);

        std::vector<fs::path> kept;
        for (int i = 0; i < 5; ++i) {
            if (std::find(selection.begin(), selection.end(), i) == selection.end()) kept.push_back(files[i]);
        }
        EXPECT_EQ(listed_rows(), path_texts(kept));
        EXPECT_EQ(interp().call({FILE_LIST, "curselection"}).text(), "");
        EXPECT_EQ(log_lines().size(), log_length);
        EXPECT_EQ(shown(OUTPUT_FIELD), kept.empty() ? "" : output_beside(kept.front()));
    }
}

TEST_F(JobListTest, RemoveWithNothingSelectedDoesNothing) {
    add_files({make_file("a.png")});
    set_shown(OUTPUT_FIELD, "typed by hand");
    press(REMOVE_BUTTON);
    EXPECT_EQ(listed_rows().size(), 1u);
    EXPECT_EQ(shown(OUTPUT_FIELD), "typed by hand");
}

TEST_F(JobListTest, ClearEmptiesListAndFollowingOutputFolder) {
    add_files({make_file("a.png")});
    press(CLEAR_BUTTON);
    EXPECT_TRUE(listed_rows().empty());
    EXPECT_EQ(shown(OUTPUT_FIELD), "");
    EXPECT_EQ(log_lines().back(), "已清空待处理列表。");
    press(CLEAR_BUTTON);  // already empty: logged all the same
    const std::vector<std::string> lines = log_lines();
    EXPECT_EQ(lines[lines.size() - 2], "已清空待处理列表。");
    EXPECT_EQ(lines.back(), "已清空待处理列表。");
}

// What the user does in the field reaches it through the entry's own insert and delete, as the
// keyboard and the paste binding do; each such edit fixes the folder like the folder dialog.
enum class FieldEdit { typed, pasted, shortened };

class OutputFieldEditTest : public JobListTest, public ::testing::WithParamInterface<FieldEdit> {
protected:
    static constexpr const char* ENTRY = OUTPUT_FIELD;
    void replace_field_text(const std::string& text) {
        interp().call({ENTRY, "delete", 0, "end"});
        interp().call({ENTRY, "insert", 0, text});
    }
};

TEST_P(OutputFieldEditTest, AnEditedFolderIsKeptThroughAddingRemovingAndClearing) {
    const fs::path a = make_file("a.png");
    add_files({a});
    const std::string typed = text(temp.path() / "手动 {输出}");
    std::string kept = typed;
    switch (GetParam()) {
        case FieldEdit::typed:
            replace_field_text(typed);
            break;
        case FieldEdit::pasted:
            interp().call({ENTRY, "delete", 0, "end"});
            interp().call({"clipboard", "clear"});
            interp().call({"clipboard", "append", "--", typed});
            interp().call({"event", "generate", ENTRY, "<<Paste>>"});
            break;
        case FieldEdit::shortened:
            interp().call({ENTRY, "delete", std::stoi(interp().call({ENTRY, "index", "end"}).text()) - 1});
            kept = output_beside(a);
            kept.pop_back();  // the last character of 透明输出 is three bytes in UTF-8
            kept.pop_back();
            kept.pop_back();
            break;
    }
    EXPECT_EQ(shown(OUTPUT_FIELD), kept);
    expect_folder_kept_through_list_changes(kept);
}

INSTANTIATE_TEST_SUITE_P(TypedPastedAndShortened, OutputFieldEditTest,
                         ::testing::Values(FieldEdit::typed, FieldEdit::pasted, FieldEdit::shortened));

// The program's own writes (the derived folder) are no edit of the user's.
TEST_F(JobListTest, TheDerivedFolderDoesNotLockTheField) {
    const fs::path a = make_file("a.png");
    const fs::path b = make_file("other/b.png");
    add_files({a});
    press(CLEAR_BUTTON);
    add_files({b});
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(b));
}

TEST_F(JobListTest, ChosenOutputFolderStaysLockedForTheRestOfTheRun) {
    const std::string chosen = text(temp.path() / "输出 {目录}");
    answer_directory(chosen);
    press(CHOOSE_OUTPUT_BUTTON);
    EXPECT_EQ(dialog_calls().back().option("-title"), "选择输出目录");
    EXPECT_EQ(shown(OUTPUT_FIELD), chosen);
    EXPECT_EQ(log_lines().back(), "输出目录已手动设置为：" + chosen);

    expect_folder_kept_through_list_changes(chosen);
    EXPECT_EQ(log_lines().back(), "已清空待处理列表。");
    add_files({make_file("c.png")});
    EXPECT_EQ(shown(OUTPUT_FIELD), chosen);
}

TEST_F(JobListTest, PathsThatLookLikeTclAreShownVerbatimAndNeverRun) {
    interp().eval_script("set ::ran 0; proc boom {args} { set ::ran 1 }");
#ifdef _WIN32
    const char* odd_name = "图 片 {x} [boom]/a{b}[boom]$ran;c 猫.png";  // no double quote in a Windows name
#else
    const char* odd_name = "图 片 {x} [boom]/a{b}[boom]$ran\"q\";c 猫.png";
#endif
    const fs::path odd = make_file(odd_name);
    const fs::path plain = make_file("图 片 {x} [boom]/普通.jpg");
    add_files({odd, plain});
    EXPECT_EQ(listed_rows(), path_texts({odd, plain}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output_beside(odd));
    // The log shows the whole odd text verbatim too.
    answer_directory(text(odd));
    press(CHOOSE_OUTPUT_BUTTON);
    EXPECT_EQ(log_lines().back(), "输出目录已手动设置为：" + text(odd));
    EXPECT_EQ(interp().eval_script("set ::ran").text(), "0");
}

}  // namespace
}  // namespace vitrell::testing
