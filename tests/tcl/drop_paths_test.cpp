// Reading drop data and the folder a drop onto the output panel names; no Tk needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/system_texts.hpp"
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
        {"/no/such/place.png", testing::system_spelling("/no/such/place.png")},
        {text(temp / "pics/../only folder"), testing::system_spelling(text(temp / "pics/../only folder"))},
        {"/", testing::system_spelling("/")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dropped_output_folder(c.dropped), c.expected) << "dropped: " << c.dropped;
    }
}

// What tkdnd 2.6 delivers for a UTF-8 name: each byte as the Latin-1 character of that value.
std::string bytewise(std::string_view utf8) {
    std::string latin1;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            latin1.push_back(c);
        } else {
            latin1.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            latin1.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return latin1;
}

TEST(UndoBytewiseDecoding, RepairsOnlyTextThatSpellsUtf8Bytes) {
    EXPECT_EQ(undo_bytewise_decoding(bytewise("/图片/透明 1.png")), "/图片/透明 1.png");
    EXPECT_EQ(undo_bytewise_decoding(bytewise("/café.png")), "/café.png");
    // Plain ASCII, real non-Latin-1 text, and Latin-1 that is no UTF-8 stay as they are.
    EXPECT_EQ(undo_bytewise_decoding("/a/b.png"), std::nullopt);
    EXPECT_EQ(undo_bytewise_decoding("/图片/a.png"), std::nullopt);
    EXPECT_EQ(undo_bytewise_decoding("/caf\xC3\xA9.png"), std::nullopt);  // "é" alone: byte E9
}

TEST_F(DroppedOutputFolder, DroppedPathPrefersWhatExists) {
    vitrell::testing::write_file(temp / "照片/a.png", "x");
    const std::string real = text(temp / "照片/a.png");
    EXPECT_EQ(dropped_path(bytewise(real)), real);
    EXPECT_EQ(dropped_path(real), real);
    // Nothing exists under either spelling: the item stays as dropped.
    const std::string missing = bytewise(text(temp / "照片/none.png"));
    EXPECT_EQ(dropped_path(missing), missing);
}

}  // namespace
}  // namespace vitrell::ui
