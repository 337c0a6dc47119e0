/*
 * Checks what a SourceFile, a path plus the folder it was added with, yields for output and
 * display. kept_subfolder gives the part of the path between folder and file, and display_name
 * puts that part before the file's name. Where the file is not plainly below its folder, both act
 * as if it had been added directly, so the subfolder can be joined to an output folder without
 * leading out of it.
 */
#include "batch/source_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/utf8_path.hpp"
#include "support/system_texts.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

// Whether `subfolder`, joined to a folder, names something inside that folder.
bool stays_inside(const fs::path& subfolder) {
    const fs::path out = path_from_utf8(testing::system_spelling("/out"));
    // Normalizing first makes climbing visible: "../b" gives /out/../b/x.png, then /b/x.png, which
    // relative to /out begins with "..". An absolute subfolder replaces /out in the join and is
    // caught the same way.
    const fs::path joined = (out / subfolder / "x.png").lexically_normal();
    const fs::path relative = joined.lexically_relative(out);
    return !relative.empty() && *relative.begin() != ".." && !relative.has_root_path();
}

// The paths are spelled for this system; a file that does not lie below its folder by plain names
// counts as added directly, whatever its path looks like.
TEST(SourceFile, NamesTheFileByItsPlaceBelowTheFolderItWasAddedWith) {
    // /in2 shares its first letters with /in but is a different component, so a plain text prefix
    // is not enough. Dots are not resolved either: even the harmless /in/./a/x.jpg loses its
    // subfolder.
    const struct {
        const char* label;
        const char* path;
        const char* added_folder;  // "": added directly
        const char* subfolder;
        const char* display;
    } cases[] = {
        {"added directly", "/in/a/x.jpg", "", "", "x.jpg"},
        {"at the folder's top", "/in/x.jpg", "/in", "", "x.jpg"},
        {"one level down", "/in/a/x.jpg", "/in", "a", "a/x.jpg"},
        {"two levels down", "/in/a/b/x.jpg", "/in", "a/b", "a/b/x.jpg"},
        {"below the root folder", "/a/图 片/x.jpg", "/", "a/图 片", "a/图 片/x.jpg"},
        {"a link's target elsewhere", "/elsewhere/x.jpg", "/in", "", "x.jpg"},
        {"a target beside the folder", "/in2/x.jpg", "/in", "", "x.jpg"},
        {"climbing out by dots", "/in/a/../../etc/x.jpg", "/in", "", "x.jpg"},
        {"a dot on the way", "/in/./a/x.jpg", "/in", "", "x.jpg"},
        {"a relative folder", "/in/a/x.jpg", "in", "", "x.jpg"},
        {"the folder itself", "/in", "/in", "", "in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string folder = *c.added_folder ? testing::system_spelling(c.added_folder) : "";
        const SourceFile file{path_from_utf8(testing::system_spelling(c.path)), path_from_utf8(folder)};
        const fs::path subfolder = kept_subfolder(file);
        EXPECT_EQ(path_to_utf8(subfolder), testing::system_spelling(c.subfolder));
        EXPECT_EQ(display_name(file), testing::system_spelling(c.display));
        EXPECT_TRUE(stays_inside(subfolder));
    }
}

TEST(SourceFile, FilesAddedDirectlyHaveNoFolder) {
    // The second file lies one level deeper, yet no folder is worked out from the paths.
    const std::vector<fs::path> paths = {"/in/a.png", "/in/b/c.png"};
    EXPECT_EQ(files_added_directly(paths), (std::vector<SourceFile>{{"/in/a.png", {}}, {"/in/b/c.png", {}}}));
}

}  // namespace
}  // namespace vitrell::batch
