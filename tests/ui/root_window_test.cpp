// The root window: tkdnd loaded when it can be, a plain root when it cannot.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_dir.hpp"
#include "ui/root_window.hpp"

namespace vitrell::ui {
namespace {

TEST(CreateRoot, LoadsTkdndSoWidgetsCanBecomeDropTargets) {
    RootWindow root = create_root();
    ASSERT_TRUE(root.has_dnd);
    EXPECT_EQ(root.dnd_files, "DND_Files");
    root.interp->call({"ttk::frame", ".target"});
    EXPECT_NO_THROW(root.interp->call({"tkdnd::drop_target", "register", ".target", *root.dnd_files}));
}

TEST(CreateRoot, ExtensionThatIsFoundButFailsToLoadLeavesAPlainRoot) {
    // A newer tkdnd that Tcl finds first but whose loading fails, as a broken install would.
    vitrell::testing::TempDir packages;
    vitrell::testing::write_file(packages.path() / "tkdnd99" / "pkgIndex.tcl",
                                 "package ifneeded tkdnd 99.0 {error {cannot load libtkdnd99.so}}\n");
    ASSERT_EQ(setenv("TCLLIBPATH", packages.path().c_str(), 1), 0);
    RootWindow root = create_root();
    unsetenv("TCLLIBPATH");

    EXPECT_FALSE(root.has_dnd);
    EXPECT_FALSE(root.dnd_files);
    EXPECT_EQ(root.interp->call({"winfo", "exists", "."}).text(), "1");
}

}  // namespace
}  // namespace vitrell::ui
