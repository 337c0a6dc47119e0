// Reading drop data and the folder a drop onto the output panel names; no Tk needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/utf8_path.hpp"
#include "support/temp_dir.hpp"
#include "ui/drop_paths.hpp"

namespace vitrell::ui {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

struct DropCase {
    const char* data;
    Paths expected;
};

TEST(ParseDropPaths, SplitsLikeTclAndStripsWrapping) {
    const DropCase cases[] = {
        {"{C:/My Pictures/a.png} C:/b.png", {"C:/My Pictures/a.png", "C:/b.png"}},
        // Not a well-formed list: the whole text is one path.
        {"{C:/x/a.png", {"C:/x/a.png"}},
        {"/x/a b.png {/y", {"/x/a b.png {/y"}},
        {"\"C:/a b.png\" /c.png", {"C:/a b.png", "/c.png"}},
        {"{\"/x/a.png\"}", {"/x/a.png"}},
        {"\"{/x/y z.png}\"", {"/x/y z.png"}},
        {"{{{/deep.png}}}", {"/deep.png"}},
        // Surrounding blanks go first; blanks uncovered by stripping quotes stay.
        {"{ \" /x.png\" }", {" /x.png"}},
        {"{  /a/b.png  } {} {   } {\"\"} {{}}", {"/a/b.png"}},
        {"/a.png\n/b.png\t/c.png", {"/a.png", "/b.png", "/c.png"}},
        // Tcl's list syntax only: nothing is substituted.
        {"{/x/$HOME [exit].png} /y/\\$z.png", {"/x/$HOME [exit].png", "/y/$z.png"}},
        {"{/图片/透明 1.png}", {"/图片/透明 1.png"}},
        {"", {}},
        {"   ", {}},
        {"{}{}", {}},
    };
    for (const DropCase& c : cases) {
        EXPECT_EQ(parse_drop_paths(c.data), c.expected) << "data: " << c.data;
    }
}

class DroppedOutputFolder : public ::testing::Test {
protected:
    std::string text(const fs::path& path) { return path_to_utf8(path); }
    vitrell::testing::TempDir temp;
};

TEST_F(DroppedOutputFolder, FileGivesItsFolderAndAnythingElseIsTakenAsIs) {
    vitrell::testing::write_file(temp / "pics/a.png", "x");
    fs::create_directories(temp / "only folder");
    const struct {
        std::string dropped;
        std::string expected;
    } cases[] = {
        {text(temp / "pics/a.png"), text(temp / "pics")},
        {text(temp / "only folder"), text(temp / "only folder")},
        {text(temp / "only folder") + "/", text(temp / "only folder")},
        {text(temp / "pics") + "///", text(temp / "pics")},
        // Neither checked nor resolved.
        {"/no/such/place.png", "/no/such/place.png"},
        {text(temp / "pics/../only folder"), text(temp / "pics/../only folder")},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropped_output_folder(c.dropped), c.expected) << "dropped: " << c.dropped;
    }
}

}  // namespace
}  // namespace vitrell::ui
