/*
 * Checks how find_on_search_path turns a bare program name into a full path. Most tests pass the
 * search path as text, and the last lets the function read PATH from the environment. Entries are
 * tried in order, and those without a runnable program are passed over.
 */
#include "platform/program_search.hpp"

#include <gtest/gtest.h>

#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

TEST(ProgramSearch, TakesTheFirstFolderOfThePathThatHoldsARunnableProgram) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_script(dir / "second/tool", "");
    write_script(dir / "third/tool", "");
    write_file(dir / "first/tool", "not executable");
    fs::create_directories(dir / "dir-named/tool");
    const std::string first = (dir / "first").string(), second = (dir / "second").string(),
                      third = (dir / "third").string(), named = (dir / "dir-named").string(),
                      empty = (dir / "empty").string();
    struct Case {
        std::string path;
        std::optional<fs::path> found;
    };
    // The first two cases hold the same folders in opposite order, so the result must follow the
    // path's order.
    const Case cases[] = {
        {second + ":" + third, dir / "second/tool"},
        {third + ":" + second, dir / "third/tool"},
        {first + ":" + named + ":" + third, dir / "third/tool"},  // a plain file or a folder is no program
        {empty + ":" + first, std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_on_search_path("tool", c.path, ""), c.found) << c.path;
    }
}

TEST(ProgramSearch, NeverSearchesTheCurrentFolder) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_script(dir / "tool", "");
    write_script(dir / "bin/tool", "");
    write_script(dir / "later/tool", "");
    // The current folder and its bin both hold a runnable tool, so a search that strayed into
    // either would return a wrong hit instead of nothing.
    ScopedCurrentFolder inside(dir.path());
    const std::string later = (dir / "later").string();
    // Empty entries and relative ones both mean the current folder to a POSIX shell.
    const std::string paths[] = {"", ":", ".", "bin", ":" + later, ".:" + later, "bin:" + later, later + ":"};
    for (const std::string& path : paths) {
        const std::optional<fs::path> found = find_on_search_path("tool", path, "");
        // Paths that include the absolute folder must still reach it, whether the skipped entry
        // stands before or after it; "bin" alone finds nothing.
        if (path.find(later) != std::string::npos) {
            EXPECT_EQ(found, dir / "later/tool") << path;
        } else {
            EXPECT_EQ(found, std::nullopt) << path;
        }
    }
}

TEST(ProgramSearch, ReadsThisProcesssPath) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_script(dir / "bin/tool-from-env", "");
    // The leading folder does not exist, and the search must go on to the next entry.
    ScopedEnvironmentVariable path("PATH", "/nonexistent:" + (dir / "bin").string());
    EXPECT_EQ(find_on_search_path("tool-from-env"), dir / "bin/tool-from-env");
}

}  // namespace
}  // namespace vitrell::testing
