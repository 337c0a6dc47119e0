// Drops onto the file list and the output panel, the window without tkdnd, and opening the output
// folder with the desktop's opener (a test script on PATH stands in for it).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/utf8_path.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"
#include "ui/app_title.hpp"
#include "file_drop_driver.hpp"
#include "window_test_support.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

class DesktopTest : public WindowTest {
protected:
    fs::path make_file(const fs::path& relative) {
        write_file(temp.path() / relative, "not really an image");
        return fs::canonical(temp.path() / relative);
    }
    static std::string text(const fs::path& path) { return path_to_utf8(path); }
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
    EXPECT_EQ(listed_rows(), path_texts({a, b}));
    EXPECT_EQ(log_lines().back(), "已替换导入，共 2 个文件。");
    EXPECT_EQ(shown(OUTPUT_FIELD), text(a.parent_path() / path_from_utf8("透明输出")));
}

TEST_F(DesktopTest, DropWithoutImagesLeavesListAndOutputFolder) {
    open_window();
    const fs::path kept = make_file("keep.jpg");
    answer_open_files({kept});
    press(ADD_FILES_BUTTON);
    const std::string output = shown(OUTPUT_FIELD);

    const std::string data = drop_data({make_file("a.txt"), make_file("b.psd"), temp.path() / "missing.png"});
    EXPECT_EQ(deliver_drop(FILE_LIST, data), "break");
    EXPECT_EQ(listed_rows(), path_texts({kept}));
    EXPECT_EQ(shown(OUTPUT_FIELD), output);
    EXPECT_EQ(log_lines().back(), "未找到可处理的图片文件。");
}

TEST_F(DesktopTest, DropOnTheOutputPanelSetsAndLocksTheFolder) {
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
        TearDown();
        SetUp();
        open_window();
        EXPECT_EQ(deliver_drop(OUTPUT_PANEL, drop_data(c.dropped)), "break");
        EXPECT_EQ(shown(OUTPUT_FIELD), text(c.expected));
        EXPECT_EQ(log_lines().back(), "输出目录已通过拖入设置为：" + text(c.expected));

        // Locked: a later drop onto the list no longer moves it.
        deliver_drop(FILE_LIST, drop_data({make_file("elsewhere/x.png")}));
        EXPECT_EQ(listed_rows().size(), 1u);
        EXPECT_EQ(shown(OUTPUT_FIELD), text(c.expected));
    }
}

TEST_F(DesktopTest, EmptyDropOnTheOutputPanelChangesNothing) {
    open_window();
    const std::vector<std::string> log_before = log_lines();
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
    ASSERT_TRUE(root_.dnd_files) << "a drop target is needed for this test";
    open_window();
    const fs::path a = make_file(path_from_utf8("my pictures/图 a.png"));
    const fs::path b = make_file("b.bmp");
    drop_files_on(interp(), FILE_LIST, {a, b});
    EXPECT_EQ(listed_rows(), path_texts({a, b}));

    const fs::path folder = temp.path() / "out folder";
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
    interp().eval_script("proc tkdnd::drop_target {args} { error {no drop targets today} }");
    open_window();
    EXPECT_EQ(log_lines(), std::vector<std::string>{"软件已就绪。"});
    EXPECT_EQ(interp().call({"bind", FILE_LIST, "<<Drop>>"}).text(), "");
    EXPECT_EQ(interp().call({"bind", OUTPUT_PANEL, "<<Drop>>"}).text(), "");
}

class OpenOutputTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "a script on PATH stands in for xdg-open; Windows opens the folder with ShellExecuteW";
#endif
        open_window();
    }
    // An "xdg-open" that writes its process id, its argument count and its first argument.
    void install_recording_opener() {
        const fs::path script = temp.path() / "bin/xdg-open";
        write_file(script, "#!/bin/sh\nprintf '%s\\n%s\\n%s' \"$$\" \"$#\" \"$1\" > '" + record.string() +
                               ".part' && /bin/mv '" + record.string() + ".part' '" + record.string() + "'\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<DialogCall> message_boxes() {
        std::vector<DialogCall> boxes;
        for (DialogCall& call : dialog_calls()) {
            if (call.command == "tk_messageBox") boxes.push_back(std::move(call));
        }
        return boxes;
    }
    void expect_one_box(const char* icon, const std::string& message) {
        const std::vector<DialogCall> boxes = message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].option("-icon"), icon);
        EXPECT_EQ(boxes[0].option("-title"), std::string(APP_TITLE));
        EXPECT_EQ(boxes[0].option("-type"), "ok");
        EXPECT_EQ(boxes[0].option("-message"), message);
    }

    fs::path record = temp.path() / "opened";
};

TEST_F(OpenOutputTest, EmptyOrBlankFieldShowsTheInfoBoxOnly) {
    ScopedEnvironmentVariable no_opener("PATH", text(temp.path() / "bin"));
    for (const char* field : {"", "  \t "}) {
        interp().call({"set", "::test::calls", ""});
        set_shown(OUTPUT_FIELD, field);
        press(OPEN_OUTPUT_BUTTON);
        expect_one_box("info", "当前还没有可打开的输出目录。");
    }
}

TEST_F(OpenOutputTest, NewFolderIsCreatedAndHandedToTheOpenerAsOneArgument) {
    install_recording_opener();
    ScopedEnvironmentVariable opener_only("PATH", text(temp.path() / "bin"));
    const fs::path folder = temp.path() / path_from_utf8("输出 $HOME `id` 'x'/新 文件夹 $(id)");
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

TEST_F(OpenOutputTest, OpenerThatCannotStartShowsTheErrorBox) {
    const struct {
        bool present_but_not_executable;
        int error;
    } cases[] = {{false, ENOENT}, {true, EACCES}};
    for (const auto& c : cases) {
        TempDir bin;
        if (c.present_but_not_executable) write_file(bin.path() / "xdg-open", "#!/bin/sh\n");
        ScopedEnvironmentVariable path("PATH", text(bin.path()));
        interp().call({"set", "::test::calls", ""});
        const fs::path folder = temp.path() / ("made anyway " + std::to_string(c.error));
        set_shown(OUTPUT_FIELD, text(folder));
        press(OPEN_OUTPUT_BUTTON);
        EXPECT_TRUE(fs::is_directory(folder));
        expect_one_box("error", "打开输出目录失败：xdg-open: " + std::generic_category().message(c.error));
    }
}

TEST_F(OpenOutputTest, FolderThatCannotBeCreatedShowsTheErrorBox) {
    const fs::path blocker = make_file("blocker");
    set_shown(OUTPUT_FIELD, text(blocker / "sub"));
    press(OPEN_OUTPUT_BUTTON);

    const std::vector<DialogCall> boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].option("-icon"), "error");
    const std::string message = boxes[0].option("-message").value_or("");
    EXPECT_EQ(message, "打开输出目录失败：" + text(blocker / "sub") + ": " +
                           std::make_error_code(std::errc::not_a_directory).message());
    EXPECT_FALSE(fs::exists(blocker / "sub"));
}

}  // namespace
}  // namespace vitrell::testing
