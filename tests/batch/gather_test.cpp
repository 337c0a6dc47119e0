/*
 * Pins how image files are collected from a mix of files, folders and links: which ones are taken,
 * in what order, and what is reported as left out. The fixture builds a real tree in a temporary
 * directory, and make() returns canonical paths because that is the form gathered files come back
 * in. gather() is the shortcut for comparing paths alone; walked folders, unusable inputs and
 * skipped outputs are read from gather_image_files directly. Where the system does not allow links
 * or does not enforce folder rights, a test skips itself or leaves that part out.
 */
#include "batch/gather.hpp"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "batch/source_paths.hpp"
#include "engine/codecs/image_writers.hpp"
#include "platform/stop_scope.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_system_limits.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// A leading dot starts a hidden name, not a suffix: ".png" has none, while "..png" has ".png"
// because its last dot is not the first character. A dot in a folder's name does not count either.
TEST(LowerSuffix, TakesTheLastDotOfTheLastComponentLowerCased) {
    const struct {
        const char* path;
        const char* suffix;
    } cases[] = {
        {"A.PNG", ".png"},        {"photo.final.JPG", ".jpg"}, {".png", ""},
        {"..png", ".png"},        {"folder.png/notes", ""},    {"noext", ""},
        {"图片 一.TiFF", ".tiff"}, {"dir/.hidden.webp", ".webp"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lower_suffix(path_from_utf8(c.path)), c.suffix) << c.path;
    }
}

TEST(HasSupportedSuffix, AcceptsTheSevenImageSuffixesInAnyCase) {
    for (const char* name : {"a.bmp", "a.JPG", "a.jpeg", "a.WebP", "a.png", "a.tif", "a.TIFF"}) {
        EXPECT_TRUE(has_supported_suffix(name)) << name;
    }
    // "a.png.bak" is judged by its last suffix, and "png" and "a." show that the dot and the
    // letters after it are both needed.
    for (const char* name : {"notes.txt", ".png", "a.png.bak", "a.gif", "png", "a."}) {
        EXPECT_FALSE(has_supported_suffix(name)) << name;
    }
}

// Each pair that must be less and has its mirror here also checks that the reverse is false, and
// the equal pair checks that a path is not less than itself. Sorting needs both from its
// comparison.
TEST(PathComponentLess, ComparesComponentByComponent) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"F/a/x.png", "F/b.png", true},  // component a before b.png, though '/' > '.'
        {"F/b.png", "F/a/x.png", false},
        {"a/b", "a b", true},            // plain strings would put "a b" first
        {"a/c", "a-b/c", true},
        {"a", "a/b", true},              // a folder before what it holds
        {"a/b", "a", false},
        {"F/z.png", "F/é.png", true},    // code point order
        {"F/b.png", "F/b.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_component_less(path_from_utf8(c.a), path_from_utf8(c.b)), c.less)
            << c.a << " < " << c.b;
    }
}

class GatherTest : public ::testing::Test {
protected:
    // The content is no image, so a test that expects the file back also shows that gathering goes
    // by name and does not decode.
    fs::path make(std::string_view relative) {
        const fs::path file = dir / relative;
        write_file(file, "not decoded while gathering");
        // canonical() needs an existing file, so it comes after the write. It also resolves links
        // in the temporary directory's own path, which would otherwise make equal files compare
        // unequal.
        return fs::canonical(file);
    }

    // Gathers from inputs given as the user's texts.
    std::vector<fs::path> gather(const std::vector<std::string>& texts) {
        std::vector<fs::path> inputs;
        for (const std::string& input : texts) inputs.push_back(path_from_utf8(input));
        // Unusable inputs and skipped folders are dropped here; a test about those has to call
        // gather_image_files itself.
        return source_paths(gather_image_files(inputs).files);
    }

    std::string text(std::string_view relative) { return path_to_utf8(dir / relative); }

    TempDir dir;
};

TEST_F(GatherTest, WalksAFolderInComponentOrderAndKeepsOnlySupportedFiles) {
    const fs::path b = make("F/b.png");
    const fs::path x = make("F/a/x.png");
    const fs::path upper = make("F/A.PNG");
    const fs::path hidden = make("F/.cache/z.jpg");
    const fs::path chinese = make("F/图 片/照 片.webp");
    const fs::path deep = make("F/a/deeper/y.TIF");
    const fs::path bb = make("F/bb.bmp");
    const fs::path spaced = make("F/a b/s.png");  // plain string order would put it before a/
    make("F/notes.txt");
    make("F/.png");
    make("F/a/readme");
    // A folder with an image's suffix must not be listed as a file.
    fs::create_directories(dir / "F/folder.png");

#ifdef _WIN32
    // Names that differ only by case name the same file there, so they sort without case.
    EXPECT_EQ(gather({text("F")}), (std::vector<fs::path>{hidden, deep, x, spaced, upper, b, bb, chinese}));
#else
    // '.' sorts before 'A' and 'A' before 'a', which puts .cache and A.PNG first. Folder a is
    // finished before "a b" starts, and b.png precedes bb.bmp because '.' is below 'b'.
    EXPECT_EQ(gather({text("F")}), (std::vector<fs::path>{hidden, upper, deep, x, spaced, b, bb, chinese}));
#endif
}

TEST_F(GatherTest, TakesFilesGivenDirectlyAndSkipsWhatItCannotUse) {
    const fs::path b = make("F/b.png");
    const fs::path spaced = make("G/with space.jpeg");
    make("F/c.png");
    make("F/notes.txt");
    make("F/.png");
    // A NUL would cut the text short and name F/c.png.
    const std::string with_nul = text("F/c.png") + std::string(1, '\0') + "junk";

    // Seven inputs leave two files: the empty text, the wrong suffix, the missing file, the bare
    // ".png" and the text with a NUL are passed over without ending the gathering.
    EXPECT_EQ(gather({"", text("F/notes.txt"), text("F/b.png"), text("missing.png"),
                      text("F/.png"), text("G/with space.jpeg"), with_nul}),
              (std::vector<fs::path>{b, spaced}));
}

TEST_F(GatherTest, ListsEachFileOnceAtItsFirstPlace) {
    const fs::path a = make("F/a.png");
    const fs::path b = make("F/b.png");
    const fs::path c = make("G/c.png");

    // b comes from the first input and c from walking G. Walking F then adds only a, and the last
    // two inputs resolve to files already listed.
    EXPECT_EQ(gather({text("F/b.png"), text("G"), text("F"), text("F/./b.png"), text("G/c.png")}),
              (std::vector<fs::path>{b, c, a}));
}

// A walked file carries the walked folder, resolved as the files are; a file given directly carries
// none, and one found again through a later input keeps what it was first found with.
TEST_F(GatherTest, EachFileCarriesTheFolderWhoseWalkFoundIt) {
    const fs::path y = make("G/y.png");
    const fs::path nested = make("F/a/b/x.png");
    const fs::path top = make("F/x.png");
    const fs::path folder = fs::canonical(dir / "F");

    // "F/./" has to resolve to plain F for the folder comparison to hold. F/a comes last and finds
    // x.png again; taking over that walk's folder would turn its display name from a/b/x.png into
    // b/x.png.
    const std::vector<fs::path> inputs{dir / "G/y.png", dir / "F/./", dir / "F/a"};
    const std::vector<SourceFile> files = gather_image_files(inputs).files;
    EXPECT_EQ(files, (std::vector<SourceFile>{{y, {}}, {nested, folder}, {top, folder}}));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(display_name(files[0]), "y.png");
    EXPECT_EQ(display_name(files[1]), testing::system_spelling("a/b/x.png"));
    EXPECT_EQ(display_name(files[2]), "x.png");
}

// The target of a link found in a walk may lie anywhere; outside the folder it has no place there.
TEST_F(GatherTest, ALinkedFileOutsideTheFolderHasNoPlaceInIt) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path outside_file = make("outside/real.png");
    const fs::path inside_file = make("F/b/inner.png");
    fs::create_directories(dir / "F/a");
    fs::create_symlink(dir / "outside/real.png", dir / "F/a/link.png");
    fs::create_symlink(dir / "F/b/inner.png", dir / "F/a/inner_link.png");

    const std::vector<fs::path> inputs{dir / "F"};
    const std::vector<SourceFile> files = gather_image_files(inputs).files;
    const fs::path folder = fs::canonical(dir / "F");
    // The walk meets inner_link.png before link.png, both in folder a, so the inner target is
    // listed first. It is not listed again when the walk gets to b/inner.png itself.
    EXPECT_EQ(files, (std::vector<SourceFile>{{inside_file, folder}, {outside_file, folder}}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(display_name(files[0]), testing::system_spelling("b/inner.png")) << "the target's own place";
    EXPECT_EQ(display_name(files[1]), "real.png");
}

TEST_F(GatherTest, ResolvesLinksToFilesAndFoldersAndNamesTheLinksItCannotFollow) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path outside_file = make("outside/real.png");
    const fs::path linked_inner = make("outside/folder/inner.png");
    const fs::path own = make("F/own.png");
    fs::create_symlink(dir / "outside/real.png", dir / "F/link.png");
    fs::create_directory_symlink(dir / "outside/folder", dir / "F/linked_folder");
    fs::create_symlink(dir / "nowhere.png", dir / "F/broken.png");
    fs::create_symlink(dir / "nowhere", dir / "F/broken folder or whatever");

    const std::vector<fs::path> inputs{dir / "F"};
    const GatheredFiles gathered = gather_image_files(inputs);
    // Files are placed by where the walk meets the link, not by where the target lies: link.png,
    // then linked_folder, then own.png. Sorted by their resolved paths, F/own.png would come
    // first.
    EXPECT_EQ(source_paths(gathered.files), (std::vector<fs::path>{outside_file, linked_inner, own}));
    // A dangling link without an image's name may have been anything: it is no image that was lost.
    ASSERT_EQ(gathered.unusable_inputs.size(), 1u);
    // A dangling link has no canonical path of its own, so it is reported as its name below the
    // resolved folder.
    EXPECT_EQ(gathered.unusable_inputs[0].path, fs::canonical(dir / "F") / "broken.png");
    EXPECT_EQ(gathered.unusable_inputs[0].kind, InputKind::broken_link);
    EXPECT_EQ(gather({text("F/link.png"), text("F/broken.png")}),
              (std::vector<fs::path>{outside_file}));
}

TEST_F(GatherTest, EntersEveryFolderOnceWhateverLinksLeadBackToIt) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path a = make("F/a.png");
    const fs::path b = make("F/sub/b.png");
    // This link leads from sub back up to F, so a walk that did not remember the folders it had
    // entered would go round in circles.
    fs::create_directory_symlink(dir / "F", dir / "F/sub/up");
    fs::create_directory_symlink(dir / "F/sub", dir / "F/again");
    fs::create_directory_symlink(dir / "F/sub/up", dir / "F/sub/up twice");

    const std::vector<fs::path> inputs{dir / "F"};
    const GatheredFiles gathered = gather_image_files(inputs);
    // The folder sub is first reached through the link "again", yet b is listed under its real
    // path and once. Folders met a second time are passed over silently, which is why the next
    // line expects no unusable input.
    EXPECT_EQ(source_paths(gathered.files), (std::vector<fs::path>{a, b}));
    EXPECT_TRUE(gathered.unusable_inputs.empty());
}

TEST_F(GatherTest, ListsAFileOnceWhenLinksAndNestedFoldersReachItAgain) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path m = make("F/m.png");
    const fs::path n = make("F/sub/n.png");
    // One link sorts before its target and one after it.
    fs::create_symlink(dir / "F/m.png", dir / "F/a_link.png");
    fs::create_symlink(dir / "F/m.png", dir / "F/z_link.png");
    fs::create_symlink(dir / "F/sub/n.png", dir / "F/sub/b_link.png");

    EXPECT_EQ(gather({text("F")}), (std::vector<fs::path>{m, n}));
    // F/sub is the first input, so n leads. Walking F adds only m, and the third input adds
    // nothing.
    EXPECT_EQ(gather({text("F/sub"), text("F"), text("F/sub")}), (std::vector<fs::path>{n, m}));
}

TEST_F(GatherTest, FollowsALinkGivenAsTheFolderItself) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path inner = make("outside/folder/inner.png");
    fs::create_directory_symlink(dir / "outside/folder", dir / "alias");

    // The file is expected under the target folder's path, not under alias.
    EXPECT_EQ(gather({text("alias")}), (std::vector<fs::path>{inner}));
}

// An earlier run's output folder below a walked folder holds results, not sources. A folder named
// as an input is the user's own choice and is walked whatever its name.
TEST_F(GatherTest, DoesNotEnterEarlierOutputFoldersBelowAWalkedFolder) {
    const fs::path photo = make("shop/photo.jpg");
    make("shop/透明输出/photo.png");
    const fs::path nested = make("shop/A100/1.jpg");
    make("shop/A100/透明输出/1.png");
    make("shop/A100/透明输出/透明输出/deeper.png");
    // The output folder's name is only the beginning of this one, so a match on the prefix would
    // lose keep.png.
    const fs::path similar = make("shop/透明输出 旧/keep.png");
    const fs::path inside = fs::canonical(dir / "shop/透明输出/photo.png");

    const std::vector<fs::path> inputs{dir / "shop", dir / "shop/A100"};
    const GatheredFiles gathered = gather_image_files(inputs);
    EXPECT_EQ(testing::path_texts(source_paths(gathered.files)), testing::path_texts({nested, photo, similar}));
    // The output folder nested inside another one is not reported, because the walk never entered
    // the outer one. Naming A100 as a second input does not report its output folder twice.
    EXPECT_EQ(testing::path_texts(gathered.skipped_output_folders),
              testing::path_texts({fs::canonical(dir / "shop/A100/透明输出"), fs::canonical(dir / "shop/透明输出")}));

    const std::vector<fs::path> chosen{dir / "shop/透明输出"};
    const GatheredFiles direct = gather_image_files(chosen);
    EXPECT_EQ(testing::path_texts(source_paths(direct.files)), testing::path_texts({inside}));
    EXPECT_TRUE(direct.skipped_output_folders.empty());
}

TEST_F(GatherTest, NamesAFolderItCannotReadAndGathersTheRest) {
    // A process that overrides folder rights, such as one run by root, would read the locked
    // folder, and the case would show nothing.
    if (const auto reason = testing::why_folder_rights_do_not_bind()) GTEST_SKIP() << *reason;
    const fs::path a = make("F/a.png");
    const fs::path c = make("F/c.png");
    make("F/locked/b.png");
    fs::permissions(dir / "F/locked", fs::perms::none);

    const std::vector<fs::path> inputs{dir / "F"};
    const GatheredFiles gathered = gather_image_files(inputs);
    // The rights are given back before the first assertion, since a failing ASSERT leaves the test
    // at once and the folder would stay locked.
    fs::permissions(dir / "F/locked", fs::perms::owner_all);
    EXPECT_EQ(source_paths(gathered.files), (std::vector<fs::path>{a, c}));
    ASSERT_EQ(gathered.unusable_inputs.size(), 1u);
    EXPECT_EQ(gathered.unusable_inputs[0].path, fs::canonical(dir / "F/locked"));
    EXPECT_EQ(gathered.unusable_inputs[0].kind, InputKind::unreadable_folder);
    EXPECT_EQ(gathered.unusable_inputs[0].error, std::errc::permission_denied);
}

// A stop ends a walk with OperationStopped, never with a list cut short that would pass for the
// whole; files named one by one need no walk and are taken as ever.
TEST_F(GatherTest, AStopEndsAWalkInsteadOfCuttingItsListShort) {
    const fs::path a = make("F/a.png");
    make("F/sub/b.png");
    std::stop_source stop;
    // Requested before the gathering begins, so the outcome does not depend on timing.
    stop.request_stop();
    const StopScope scope(stop.get_token());
    const std::vector<fs::path> folder{dir / "F"};
    EXPECT_THROW(static_cast<void>(gather_image_files(folder)), OperationStopped);
    const std::vector<fs::path> file{a};
    // The stop is still in force here: the same scope that ended the walk lets a file named
    // directly through.
    EXPECT_EQ(source_paths(gather_image_files(file).files), std::vector<fs::path>{a});
}

}  // namespace
}  // namespace vitrell::batch

namespace vitrell::batch {
namespace {

// The run's output folder below a walked folder is not entered, whatever its name; in every folder
// walked, the output folder or any other, the program's own outputs are left out; a file named
// directly is taken whoever wrote it.
TEST_F(GatherTest, LeavesOutTheRunsOutputFolderAndItsOwnOutputsInEveryWalkedFolder) {
    const RgbaImage image = testing::pattern_rgba(4, 3);
    // Writes the same picture as own() below, but through the test helper, so the two kinds of
    // file differ in who wrote them and not in what they show.
    const auto foreign = [&](std::string_view relative) {
        write_file(dir / relative, testing::make_png(image));
        return fs::canonical(dir / relative);
    };
    // Goes through the program's own write_png, which is what makes the walk recognise the file.
    // The parent is made first because F/out does not exist yet when x.png is written.
    const auto own = [&](std::string_view relative) {
        fs::create_directories((dir / relative).parent_path());
        write_png({image, dir / relative});
        return fs::canonical(dir / relative);
    };
    const fs::path a = foreign("F/a.png");
    const fs::path a2 = own("F/a (2).png");
    const fs::path b = make("F/b.jpg");
    const fs::path x = own("F/out/x.png");
    const fs::path y = foreign("F/out/y.png");
    const fs::path c = foreign("F/sub/c.png");
    const fs::path c2 = own("F/sub/c (2).png");
    const struct {
        const char* label;
        std::vector<fs::path> inputs;
        // Empty stands for a run whose output folder has not been chosen.
        fs::path output_folder;
        std::vector<fs::path> files;
        std::vector<fs::path> skipped_folders;
        // Counts the outputs met in walked folders only. Walking all of F meets a (2).png, x.png
        // and c (2).png, which makes 3; with F/out not entered, x.png is not met and the count is
        // 2. Files named directly are taken and count 0.
        size_t own_outputs;
    } cases[] = {
        {"not known yet", {dir / "F"}, {}, {a, b, y, c}, {}, 3},
        {"below the walked folder", {dir / "F"}, dir / "F/out", {a, b, c}, {fs::canonical(dir / "F/out")}, 2},
        {"the walked folder", {dir / "F"}, dir / "F", {a, b, y, c}, {}, 3},
        {"the walked folder spelled otherwise", {dir / "F"}, dir / "F/sub/..", {a, b, y, c}, {}, 3},
        {"named as an input", {dir / "F/out"}, dir / "F/out", {y}, {}, 1},
        {"files named directly", {dir / "F/a (2).png", dir / "F/a.png", dir / "F/out/x.png"}, dir / "F", {a2, a, x}, {}, 0},
        {"above the walked folder", {dir / "F/sub"}, dir / "F", {c}, {}, 1},
        {"another folder", {dir / "F/sub"}, dir / "F/out", {c}, {}, 1},
    };
    // An output folder equal to a walked folder does not stop the walk, even when spelled
    // F/sub/.., so y.png is listed there and x.png is counted instead of taken.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        const GatheredFiles gathered = gather_image_files(k.inputs, k.output_folder);
        EXPECT_EQ(testing::path_texts(source_paths(gathered.files)), testing::path_texts(k.files));
        EXPECT_EQ(testing::path_texts(gathered.skipped_output_folders), testing::path_texts(k.skipped_folders));
        EXPECT_EQ(gathered.skipped_own_outputs, k.own_outputs);
    }
}

// A walk meets an output through a link as well; only names of formats the program writes are
// opened to look, since every output carries its format's extension.
TEST_F(GatherTest, LeavesOutOwnOutputsMetThroughLinksAndOnlyUnderTheirOwnExtensions) {
    const RgbaImage image = testing::pattern_rgba(4, 3);
    fs::create_directories(dir / "F");
    fs::create_directories(dir / "G");
    write_png({image, dir / "G/own.png"});
    // Still holds the bytes of one of the program's PNG outputs, but .bmp is no format it writes,
    // so the file is not opened to look and stays in the list.
    fs::copy_file(dir / "G/own.png", dir / "F/renamed.bmp");
    write_tiff({image, dir / "F/own.tif"});
    // Shares its extension with own.tif, so it is opened as well and kept because the program did
    // not write it.
    write_file(dir / "F/foreign.tif", testing::make_tiff(image));
    const fs::path renamed = fs::canonical(dir / "F/renamed.bmp");
    const fs::path foreign = fs::canonical(dir / "F/foreign.tif");
    std::vector<fs::path> expected{foreign, renamed};
    // own.tif is the one output met without links. Where links can be made, link.png leads to
    // G/own.png and raises the count to 2, though G itself is not walked.
    size_t own_outputs = 1;
    if (!testing::why_links_cannot_be_made(dir.path())) {
        fs::create_symlink(dir / "G/own.png", dir / "F/link.png");
        own_outputs = 2;
    }
    const std::vector<fs::path> inputs{dir / "F"};
    const GatheredFiles gathered = gather_image_files(inputs);
    EXPECT_EQ(testing::path_texts(source_paths(gathered.files)), testing::path_texts(expected));
    EXPECT_EQ(gathered.skipped_own_outputs, own_outputs);
}

}  // namespace
}  // namespace vitrell::batch
