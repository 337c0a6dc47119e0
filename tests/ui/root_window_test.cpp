// The root window: tkdnd loaded when it can be; without it, a plain root, or on Windows the
// program's own drop target.

#include <gtest/gtest.h>

#include <optional>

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

}  // namespace
}  // namespace vitrell::ui
