// Drops onto the file list and the output panel, the window without tkdnd, and opening the output
// folder or a written file with the desktop's opener (a test script on PATH stands in for it).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "file_drop_driver.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"
#include "ui/app_title.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// `temp` belongs to the fixture, so each test gets its own folder, and it outlives a window that
// is closed and set up again within a test.
class DesktopTest : public WindowTest {
protected:
    // The bytes are no image, so tests that list such files rely on the name alone. The path is
    // made canonical after writing, because fs::canonical() fails on a missing file; links are
    // resolved so that it can be compared with what the window shows.
    fs::path make_file(const fs::path& relative) {
        write_file(temp.path() / relative, "not really an image");
        return fs::canonical(temp.path() / relative);
    }
    static std::string text(const fs::path& path) { return path_to_utf8(path); }
    // Builds a Tcl list, so that a path with blanks stays one element: /t/not yet there becomes
    // {/t/not yet there}.
    static std::string drop_data(const std::vector<fs::path>& paths) {
        std::vector<tcl::TclObj> items;
        for (const fs::path& path : paths) items.emplace_back(text(path));
        return tcl::TclObj::list(items).text();
    }

    TempDir temp;
};

TEST_F(DesktopTest, FolderDroppedOnTheListReplacesIt) {
    open_window();
    answer_open_files({make_file("old/keep.png")});
    press(ADD_FILES_BUTTON);
    const fs::path b = make_file("drop/sub/b.webp");
    const fs::path a = make_file("drop/a.PNG");
    make_file("drop/readme.txt");

    EXPECT_EQ(deliver_drop(FILE_LIST, drop_data({temp.path() / "drop"})), "break");
    // keep.png is gone because the drop replaces the list, and readme.txt was passed over. b was
    // created before a, so the order does not come from creation.
    EXPECT_EQ(listed_rows(), path_texts({a, b}));
    EXPECT_EQ(log_lines().back(), "已替换导入，共 2 个文件。");
    // The output folder sits beside the first listed file, in drop and not in drop/sub.
    EXPECT_EQ(shown(OUTPUT_FIELD), text(a.parent_path() / path_from_utf8("透明输出")));
}

TEST_F(DesktopTest, DropWithoutImagesLeavesListAndOutputFolder) {
    open_window();
    const fs::path kept = make_file("keep.jpg");
    answer_open_files({kept});
    press(ADD_FILES_BUTTON);
    const std::string output = shown(OUTPUT_FIELD);

    // Three ways to yield no image: two extensions that are not taken, and an image name with no
    // file behind it. The list is replaced only when a drop yields something.
    const std::string data = drop_data({make_file("a.txt"), make_file("b.psd"), temp.path() / "missing.png"});
    EXPECT_EQ(deliver_drop(FILE_LIST, data), "break");
    EXPECT_EQ(listed_rows(), path_texts({kept}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output);
    EXPECT_EQ(log_lines().back(), "未找到可处理的图片文件。");
}

TEST_F(DesktopTest, DropOnTheOutputPanelSetsAndLocksTheFolder) {
    // A dropped file stands for its folder, the first of several paths wins, and a path that does
    // not exist is taken as it is. Only shots/a.png is created.
    const struct {
        std::vector<fs::path> dropped;
        fs::path expected;
    } cases[] = {
        {{temp.path() / "shots/a.png"}, temp.path() / "shots"},
        {{temp.path() / "one", temp.path() / "two", temp.path() / "three"}, temp.path() / "one"},
        {{temp.path() / "not yet there"}, temp.path() / "not yet there"},
    };
    make_file("shots/a.png");
    for (const auto& c : cases) {
        // Each case needs a window whose output folder is not yet locked by the case before. The
        // paths in `cases` stay valid, since `temp` is not renewed.
        TearDown();
        SetUp();
        open_window();
        EXPECT_EQ(deliver_drop(OUTPUT_PANEL, drop_data(c.dropped)), "break");
        EXPECT_EQ(shown(OUTPUT_FIELD), text(c.expected));
        EXPECT_EQ(log_lines().back(), "输出目录已通过拖入设置为：" + text(c.expected));

        // Locked: a later drop onto the list no longer moves it.
        deliver_drop(FILE_LIST, drop_data({make_file("elsewhere/x.png")}));
        // Shows that the list took the drop; otherwise an unchanged output field would prove
        // nothing.
        EXPECT_EQ(listed_rows().size(), 1u);
        EXPECT_EQ(shown(OUTPUT_FIELD), text(c.expected));
    }
}

TEST_F(DesktopTest, EmptyDropOnTheOutputPanelChangesNothing) {
    open_window();
    const std::vector<std::string> log_before = log_lines();
    // A Tcl list of two elements, one empty and one made of two quote characters. Neither counts
    // as a path.
    EXPECT_EQ(deliver_drop(OUTPUT_PANEL, "{} {\"\"}"), "break");
    EXPECT_EQ(shown(OUTPUT_FIELD), "");
    EXPECT_EQ(log_lines(), log_before);
    // Nothing was fixed: the folder still follows the list.
    const fs::path a = make_file("a.png");
    answer_open_files({a});
    press(ADD_FILES_BUTTON);
    EXPECT_EQ(shown(OUTPUT_FIELD), text(a.parent_path() / path_from_utf8("透明输出")));
}

TEST_F(DesktopTest, RealDropsFromTheDesktopReachBothTargets) {
    // Without tkdnd this test fails; it is not skipped.
    ASSERT_TRUE(root_.dnd_files) << "a drop target is needed for this test";
    open_window();
    const fs::path a = make_file(path_from_utf8("my pictures/图 a.png"));
    const fs::path b = make_file("b.bmp");
    drop_files_on(interp(), FILE_LIST, {a, b});
    EXPECT_EQ(listed_rows(), path_texts({a, b}));

    const fs::path folder = temp.path() / "out folder";
    // With two folders dropped, the first one is set.
    drop_files_on(interp(), OUTPUT_PANEL, {folder, temp.path()});
    EXPECT_EQ(shown(OUTPUT_FIELD), text(folder));
    // Fixed: adding files elsewhere leaves it.
    answer_open_files({make_file("elsewhere/c.png")});
    press(ADD_FILES_BUTTON);
    EXPECT_EQ(shown(OUTPUT_FIELD), text(folder));

    // The output field itself is not a target of its own; the panel takes the drop for it.
    EXPECT_EQ(interp().call({"bind", OUTPUT_FIELD, "<<Drop>>"}).text(), "");
}

TEST_F(DesktopTest, WithoutTkdndTheLogSaysSoAndNothingTakesDrops) {
    // This has to come before open_window(), which registers the drop targets and writes the log
    // lines checked below.
    root_.dnd_files.reset();
    open_window();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "软件已就绪。", "未检测到 tkdnd：拖入功能不可用，但按钮导入可正常使用。"}));
    for (const std::string& widget : {std::string(FILE_LIST), std::string(OUTPUT_PANEL), std::string(".")}) {
        EXPECT_EQ(interp().call({"bind", widget, "<<DropTargetTypes>>"}).text(), "") << widget;
        EXPECT_EQ(interp().call({"bind", widget, "<<Drop>>"}).text(), "") << widget;
    }
}

TEST_F(DesktopTest, RefusedRegistrationIsIgnoredAndLeavesTheTargetUnbound) {
    // Replaces tkdnd's registration command with one that raises an error. tkdnd itself is still
    // found, so the log must hold the ready line alone, without the note that tkdnd is missing.
    interp().eval_script("proc tkdnd::drop_target {args} { error {no drop targets today} }");
    open_window();
    EXPECT_EQ(log_lines(), std::vector<std::string>{"软件已就绪。"});
    EXPECT_EQ(interp().call({"bind", FILE_LIST, "<<Drop>>"}).text(), "");
    EXPECT_EQ(interp().call({"bind", OUTPUT_PANEL, "<<Drop>>"}).text(), "");
}

class DesktopOpenerTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
#ifdef _WIN32
        // A skip inside SetUp() returns at once and keeps the test body from running, so no window
        // is opened on Windows.
        GTEST_SKIP() << "a script on PATH stands in for xdg-open; Windows opens the folder with ShellExecuteW";
#endif
        open_window();
    }
    // An "xdg-open" that writes its process id, its argument count and its first argument.
    void install_recording_opener() {
        const fs::path script = temp.path() / "bin/xdg-open";
        // The record is written under another name and then renamed, so a test that waits for it
        // to exist cannot read half of it. mv is given by its full path because the tests using
        // this script put only its own folder on PATH.
        write_file(script, "#!/bin/sh\nprintf '%s\\n%s\\n%s' \"$$\" \"$#\" \"$1\" > '" + record.string() +
                               ".part' && /bin/mv '" + record.string() + ".part' '" + record.string() + "'\n");
        // Without the execute permission the opener could not start, which is the EACCES case of
        // OpenerThatCannotStartShowsTheErrorBox.
        fs::permissions(script, fs::perms::owner_all);
    }
    // The recorded calls also include file dialogs, such as the one behind ADD_FILES_BUTTON, so
    // they are filtered by command. They pile up until a test sets ::test::calls to an empty text.
    std::vector<DialogCall> message_boxes() {
        std::vector<DialogCall> boxes;
        for (DialogCall& call : dialog_calls()) {
            if (call.command == "tk_messageBox") boxes.push_back(std::move(call));
        }
        return boxes;
    }
    void expect_one_box(const char* icon, const std::string& message) {
        const std::vector<DialogCall> boxes = message_boxes();
        // Guards the reads of boxes[0]. A failure leaves this helper only; the calling test goes
        // on.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].option("-icon"), icon);
        EXPECT_EQ(boxes[0].option("-title"), std::string(APP_TITLE));
        EXPECT_EQ(boxes[0].option("-type"), "ok");
        EXPECT_EQ(boxes[0].option("-message"), message);
    }

    // The first argument the recording opener was given, once it ran.
    std::optional<std::string> opened() {
        // Gives nothing when the record does not appear in time, so a comparison with the expected
        // path fails instead of reading a missing file.
        if (!pump_until([&] { return fs::exists(record); })) return std::nullopt;
        std::ifstream in(record);
        std::string pid, count, argument;
        std::getline(in, pid);
        std::getline(in, count);
        std::getline(in, argument);
        return argument;
    }
    // Double-clicks the log's line `number` (from 1) as a user does.
    void double_click_log_line(size_t number) {
        const std::string index = std::to_string(number) + ".0";
        interp().call({LOG_TEXT, "see", index});
        // dlineinfo returns x, y, width, height and baseline, or an empty list for a line that is
        // not on screen, hence the "see" before it.
        const std::vector<tcl::TclObj> box = interp().call({LOG_TEXT, "dlineinfo", index}).elements();
        ASSERT_EQ(box.size(), 5u) << "line " << number << " is not shown";
        const int x = std::stoi(box[0].text()) + 4;
        // Aims at the middle of the line: a top of 40 and a height of 18 give 49.
        const int y = std::stoi(box[1].text()) + std::stoi(box[3].text()) / 2;
        // The pointer comes to the line first: the text tells which line is under it from that.
        // Each double-click comes seconds after the last, so that Tk never takes it for a triple one.
        event_time_ += 10'000;
        interp().call({"event", "generate", LOG_TEXT, "<Motion>", "-x", x, "-y", y, "-time", event_time_});
        for (int press_count = 0; press_count < 2; ++press_count) {
            for (const char* event : {"<ButtonPress-1>", "<ButtonRelease-1>"}) {
                // The four button events are 1 ms apart, close enough for Tk to join them into a
                // double-click. The first call sends the motion at 1,010,000 and the buttons at
                // 1,010,001 to 1,010,004.
                interp().call({"event", "generate", LOG_TEXT, event, "-x", x, "-y", y, "-time", ++event_time_});
            }
        }
        interp().update();
    }
    long long event_time_ = 1'000'000;

    // Can be built from `temp` because members of the base class are initialised first. The file
    // itself appears once the opener has run.
    fs::path record = temp.path() / "opened";
};

TEST_F(DesktopOpenerTest, EmptyOrBlankFieldShowsTheInfoBoxOnly) {
    // No opener exists in this folder, so trying to start one would bring up an error box and
    // break the count of one.
    ScopedEnvironmentVariable no_opener("PATH", text(temp.path() / "bin"));
    for (const char* field : {"", "  \t "}) {
        // Clears the recorded dialogs, so that expect_one_box() counts this round alone.
        interp().call({"set", "::test::calls", ""});
        set_shown(OUTPUT_FIELD, field);
        press(OPEN_OUTPUT_BUTTON);
        expect_one_box("info", "当前还没有可打开的输出目录。");
    }
}

TEST_F(DesktopOpenerTest, NewFolderIsCreatedAndHandedToTheOpenerAsOneArgument) {
    install_recording_opener();
    ScopedEnvironmentVariable opener_only("PATH", text(temp.path() / "bin"));
    // The name holds what a shell would expand or split: a variable, backquotes, $(id), quotes and
    // blanks. Its parent is missing too, so two levels have to be created.
    const fs::path folder = temp.path() / path_from_utf8("输出 $HOME `id` 'x'/新 文件夹 $(id)");
    // The blanks around the path must be trimmed, as the folder checked below has none.
    set_shown(OUTPUT_FIELD, "  " + text(folder) + " ");
    press(OPEN_OUTPUT_BUTTON);

    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(message_boxes().empty());
    ASSERT_TRUE(pump_until([&] { return fs::exists(record); })) << "the opener never ran";
    std::ifstream in(record);
    std::string pid, count, argument;
    std::getline(in, pid);
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, folder.string());
    // The finished opener was waited for: no zombie is left behind.
    EXPECT_TRUE(pump_until([&] { return !fs::exists("/proc/" + pid); })) << "opener " << pid << " not reaped";
}

// A double-click on the log line of a written file hands that file to the desktop; other lines open
// nothing, and a file gone since the run gets an error box instead.
TEST_F(DesktopOpenerTest, DoubleClickOnTheLogLineOfAWrittenFileOpensIt) {
    install_recording_opener();
    ScopedEnvironmentVariable opener_only("PATH", text(temp.path() / "bin"));
    const fs::path source = temp.path() / path_from_utf8("源 $(id)/标志.png");
    // A real PNG is needed here, unlike the filler from make_file(), because the run has to
    // process it.
    write_file(source, make_png(solid_rgba(4, 4, {10, 20, 30, 255})));
    answer_open_files({source});
    press(ADD_FILES_BUTTON);
    const fs::path out = temp.path() / "out";
    // Set after the files are added, since adding them fills in an output folder of its own.
    set_shown(OUTPUT_FIELD, text(out));
    press(START_BUTTON);
    wait_for_run_end();

    const std::vector<std::string> lines = log_lines();
    const auto done_line = std::find(lines.begin(), lines.end(), "[1/1] 完成：标志.png -> 标志.png");
    ASSERT_NE(done_line, lines.end());
    double_click_log_line(1);  // the ready line
    // The iterator distance counts from 0 and log lines from 1, so + 1 is the line itself and + 2
    // the one after it.
    double_click_log_line(static_cast<size_t>(done_line - lines.begin()) + 2);  // the summary line
    // Keeps the event loop running for 300 ms, so that an opener started by mistake has time to
    // leave its record.
    interp().call({"after", 300, "set ::waited 1"});
    interp().call({"vwait", "::waited"});
    EXPECT_FALSE(fs::exists(record)) << "a line without a file opened something";

    double_click_log_line(static_cast<size_t>(done_line - lines.begin()) + 1);
    EXPECT_EQ(opened(), text(out / path_from_utf8("标志.png")));
    EXPECT_TRUE(message_boxes().empty());

    fs::remove(out / path_from_utf8("标志.png"));
    double_click_log_line(static_cast<size_t>(done_line - lines.begin()) + 1);
    expect_one_box("error", "打开文件失败：文件已不存在：" + text(out / path_from_utf8("标志.png")));
}

TEST_F(DesktopOpenerTest, OpenerThatCannotStartShowsTheErrorBox) {
    // An empty PATH folder gives ENOENT, and a script without execute permission gives EACCES.
    const struct {
        bool present_but_not_executable;
        int error;
        std::string words;
    } cases[] = {{false, ENOENT, "文件或文件夹不存在"}, {true, EACCES, "没有权限"}};
    for (const auto& c : cases) {
        TempDir bin;
        if (c.present_but_not_executable) write_file(bin.path() / "xdg-open", "#!/bin/sh\n");
        ScopedEnvironmentVariable path("PATH", text(bin.path()));
        interp().call({"set", "::test::calls", ""});
        // The error number in the name gives each case a folder of its own, so finding it shows
        // that this round created it before the opener failed.
        const fs::path folder = temp.path() / ("made anyway " + std::to_string(c.error));
        set_shown(OUTPUT_FIELD, text(folder));
        press(OPEN_OUTPUT_BUTTON);
        EXPECT_TRUE(fs::is_directory(folder));
        expect_one_box("error", "打开输出目录失败：xdg-open: " + c.words + "（" +
                                    std::generic_category().message(c.error) + "）");
    }
}

TEST_F(DesktopOpenerTest, FolderThatCannotBeCreatedShowsTheErrorBox) {
    // A regular file cannot hold a folder, so creating "sub" below it fails with not_a_directory.
    const fs::path blocker = make_file("blocker");
    set_shown(OUTPUT_FIELD, text(blocker / "sub"));
    press(OPEN_OUTPUT_BUTTON);

    const std::vector<DialogCall> boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].option("-icon"), "error");
    // A missing message becomes an empty text, which fails the comparison below instead of
    // throwing.
    const std::string message = boxes[0].option("-message").value_or("");
    EXPECT_EQ(message, "打开输出目录失败：" + text(blocker / "sub") + ": " +
                           system_reason(std::make_error_code(std::errc::not_a_directory)));
    EXPECT_FALSE(fs::exists(blocker / "sub"));
}

}  // namespace
}  // namespace vitrell::testing
