// The root window: tkdnd loaded when it can be; without it, a plain root, or on Windows the
// program's own drop target.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"
#include "ui/root_window.hpp"

namespace vitrell::ui {
namespace {

TEST(CreateRoot, LoadsTkdndSoWidgetsCanBecomeDropTargets) {
    RootWindow root = create_root();
    ASSERT_EQ(root.dnd_files, "DND_Files");
    root.interp->call({"ttk::frame", ".target"});
    EXPECT_NO_THROW(root.interp->call({"tkdnd::drop_target", "register", ".target", *root.dnd_files}));
}

TEST(CreateRoot, ExtensionThatIsFoundButFailsToLoadLeavesAPlainRoot) {
    // A newer tkdnd that Tcl finds first but whose loading fails, as a broken install would.
    vitrell::testing::TempDir packages;
    vitrell::testing::write_file(packages.path() / "tkdnd99" / "pkgIndex.tcl",
                                 "package ifneeded tkdnd 99.0 {error {cannot load libtkdnd99.so}}\n");
    std::optional<vitrell::testing::ScopedEnvironmentVariable> library_path;
    library_path.emplace("TCLLIBPATH", packages.path().generic_string());
    RootWindow root = create_root();
    library_path.reset();

#ifdef _WIN32
    // Windows has the program's own drop target to fall back on.
    EXPECT_EQ(root.dnd_files, "DND_Files");
#else
    EXPECT_FALSE(root.dnd_files);
#endif
    EXPECT_EQ(root.interp->call({"winfo", "exists", "."}).text(), "1");
}

// Tk's own dialogs read their button and field texts from its catalogue for the chosen language.
// Windows shows its own dialogs, in the system's language.
#ifndef _WIN32
TEST(CreateRoot, TksOwnDialogsSpeakChinese) {
    RootWindow root = create_root();
    for (const auto& [english, chinese] : {std::pair{"&Cancel", "&取消"}, {"&OK", "&确定"}, {"File &name:", "文件&名："}}) {
        EXPECT_EQ(root.interp->call({"namespace", "eval", "::tk", tcl::TclObj::list({"::msgcat::mc", english}).text()}).text(),
                  chinese);
    }
}

// A question's buttons answer it: 是 and 否, not the catalogue's 确定 and 取消.
TEST(CreateRoot, TksOwnQuestionsAreAnsweredYesOrNo) {
    RootWindow root = create_root();
    tcl::Interpreter& interp = *root.interp;
    interp.eval_script(R"tcl(
        after 200 {
            set ::buttons [list [.__tk__messagebox.yes cget -text] [.__tk__messagebox.no cget -text]]
            .__tk__messagebox.no invoke
        }
        set ::answer [tk_messageBox -type yesno -default no -message 要停止处理并退出吗？]
    )tcl");
    EXPECT_EQ(interp.call({"set", "::buttons"}).text(), "是 否");
    EXPECT_EQ(interp.call({"set", "::answer"}).text(), "no");
}
#endif

// On X11 the window's fonts are the families the program installs, whatever the machine's font
// configuration ranks first for the generic names (CTest runs this once more under one that ranks
// others first). Windows keeps its system fonts.
#ifndef _WIN32
TEST(CreateRoot, UsesTheInstalledFontFamiliesOnX11) {
    RootWindow root = create_root();
    for (const auto& [font, family] : {std::pair{"TkDefaultFont", "DejaVu Sans"}, {"TkTextFont", "DejaVu Sans"},
                                       {"TkHeadingFont", "DejaVu Sans"}, {"TkFixedFont", "DejaVu Sans Mono"}}) {
        EXPECT_EQ(root.interp->call({"font", "actual", font, "-family"}).text(), family) << font;
    }
}
#endif

// Ctrl+A selects a field's whole text, whichever field it is.
TEST(CreateRoot, CtrlASelectsAllOfAField) {
    RootWindow root = create_root();
    tcl::Interpreter& interp = *root.interp;
    for (const char* widget : {"ttk::entry", "ttk::spinbox", "ttk::combobox"}) {
        SCOPED_TRACE(widget);
        interp.call({widget, ".field"});
        interp.call({"pack", ".field"});
        interp.call({".field", "insert", 0, "800x800"});
        interp.call({".field", "icursor", 3});
        interp.call({"focus", "-force", ".field"});
        interp.call({"update"});
        interp.call({"event", "generate", ".field", "<Control-a>"});
        interp.call({"update"});
        EXPECT_EQ(interp.call({".field", "selection", "present"}).text(), "1");
        EXPECT_EQ(interp.call({".field", "index", "sel.first"}).text(), "0");
        EXPECT_EQ(interp.call({".field", "index", "sel.last"}).text(), "7");
        interp.call({"destroy", ".field"});
    }
}

}  // namespace
}  // namespace vitrell::ui
