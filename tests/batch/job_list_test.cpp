/*
 * Feeds add_paths real files from a temporary folder and checks the list it returns, its changed
 * flag and its exact log lines. The list so far goes in as an argument and the new one comes back
 * in the JobListChange, so a second step must be given the files of the first. Expected paths are
 * canonical while inputs are left as given, so the comparisons hold only if gathering resolves
 * what it adds. The last test checks how the output folder is derived from such a list.
 */
#include "batch/job_list.hpp"

#include <gtest/gtest.h>

#include "batch/source_paths.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_system_limits.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

class JobListTest : public ::testing::Test {
protected:
    // The file is written first because fs::canonical needs it to exist. Its bytes are no real
    // image, and notes.txt with the same bytes is not picked up, so files are chosen here without
    // decoding them.
    fs::path make(std::string_view relative) {
        write_file(dir / relative, "image");
        return fs::canonical(dir / relative);
    }
    // Left unresolved, unlike the result of make, as a caller of add_paths may hand it over.
    fs::path input(std::string_view relative) { return dir / relative; }

    TempDir dir;
};

std::vector<std::string> path_texts(std::span<const SourceFile> files) {
    return testing::path_texts(source_paths(files));
}
std::vector<std::string> path_texts(std::initializer_list<fs::path> paths) { return testing::path_texts(paths); }

TEST_F(JobListTest, MergeAppendsOnlyNewFilesAndCountsThem) {
    const fs::path a = make("F/a.png");
    const fs::path b = make("F/b.png");
    const fs::path c = make("G/c.jpg");

    const std::vector<fs::path> first{input("F/a.png")};
    const JobListChange once = add_paths({}, first, false);
    EXPECT_TRUE(once.changed);
    EXPECT_EQ(path_texts(once.files), path_texts({a}));
    EXPECT_EQ(once.log_lines, std::vector<std::string>{"已新增 1 个文件，当前共 1 个。"});

    // G comes before F, so c.jpg is placed ahead of b.png. Three files are gathered, but a.png is
    // already listed: it keeps the front and is not counted, which gives 2 new and 3 in all.
    const std::vector<fs::path> more{input("G"), input("F")};
    const JobListChange twice = add_paths(once.files, more, false);
    EXPECT_EQ(path_texts(twice.files), path_texts({a, c, b}));
    EXPECT_EQ(twice.log_lines, std::vector<std::string>{"已新增 2 个文件，当前共 3 个。"});
}

TEST_F(JobListTest, MergeOfListedFilesOnlyStillWritesItsLine) {
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    const fs::path a = make("F/a.png");
    fs::create_symlink(dir / "F", dir / "alias");
    // The listed entry is in a form that only resolving again shows to be a.png.
    const std::vector<fs::path> listed{dir / "alias/./a.png"};
    const std::vector<SourceFile> current = files_added_directly(listed);

    const std::vector<fs::path> again{input("F")};
    const JobListChange change = add_paths(current, again, false);
    // Changed although no file was added: images were found, they were just listed already. Only a
    // search that finds no image leaves the flag false.
    EXPECT_TRUE(change.changed);
    // The listed entry keeps its own spelling; meeting the same file again through F does not
    // rewrite it.
    EXPECT_EQ(path_texts(change.files), path_texts(current));
    EXPECT_EQ(change.log_lines, std::vector<std::string>{"已新增 0 个文件，当前共 1 个。"});
}

// A file keeps the first place it was listed at, and with it the folder it was added with.
TEST_F(JobListTest, MergeKeepsEachFilesFirstPlaceAndFolder) {
    const fs::path x = make("F/a/x.png");
    const fs::path y = make("F/a/y.png");
    const fs::path z = make("F/z.png");
    const fs::path folder = fs::canonical(dir / "F");

    const std::vector<fs::path> directly{input("F/a/x.png")};
    const std::vector<fs::path> then_folders{input("F/a"), input("F")};
    // x.png is listed directly first, so its folder stays empty although both later folders
    // contain it. y.png lies under F/a and F and takes F/a, which was given first; z.png is found
    // only through F.
    const JobListChange change = add_paths(add_paths({}, directly, false).files, then_folders, false);
    EXPECT_EQ(change.files, (std::vector<SourceFile>{{x, {}}, {y, folder / "a"}, {z, folder}}));
}

TEST_F(JobListTest, ReplaceTakesTheGatheredListAlone) {
    make("F/a.png");
    const fs::path x = make("G/x.png");
    const fs::path y = make("G/y.png");

    const std::vector<fs::path> inputs{input("G")};
    // F/a.png exists and is listed, yet must be missing from the result: replacing drops the old
    // entries and counts only the 2 gathered ones.
    const JobListChange change = add_paths({{dir / "F/a.png", {}}}, inputs, true);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(path_texts(change.files), path_texts({x, y}));
    EXPECT_EQ(change.log_lines, std::vector<std::string>{"已替换导入，共 2 个文件。"});
}

TEST_F(JobListTest, NothingFoundKeepsTheListWhetherMergingOrReplacing) {
    make("F/a.png");
    make("T/notes.txt");
    const std::vector<fs::path> inputs{input("T"), input("missing.png"), ""};
    for (const bool replace : {false, true}) {
        const JobListChange change = add_paths({{dir / "F/a.png", {}}}, inputs, replace);
        // Replacing does not empty the list when nothing is found; the false flag tells the caller
        // to keep the one it has.
        EXPECT_FALSE(change.changed) << replace;
        EXPECT_EQ(change.log_lines, std::vector<std::string>{"未找到可处理的图片文件。"}) << replace;
    }
}

TEST_F(JobListTest, NamesEachEarlierOutputFolderItPassedOverBeforeTheOutcome) {
    const fs::path photo = make("F/photo.jpg");
    // An image by its extension, so it would be listed and counted if the folder were walked.
    make("F/透明输出/photo.png");
    make("G/透明输出/only.png");
    const std::string skipped_f = path_to_utf8(fs::canonical(dir / "F/透明输出"));
    const std::string skipped_g = path_to_utf8(fs::canonical(dir / "G/透明输出"));

    const std::vector<fs::path> inputs{input("F")};
    const JobListChange change = add_paths({}, inputs, false);
    EXPECT_EQ(path_texts(change.files), path_texts({photo}));
    EXPECT_EQ(change.log_lines, (std::vector<std::string>{
                                    "已跳过以前的输出文件夹（其中的结果不再导入）：" + skipped_f,
                                    "已新增 1 个文件，当前共 1 个。",
                                }));

    const std::vector<fs::path> only_outputs{input("G")};
    // The skip line is written even when nothing else is found, and the list is not replaced by an
    // empty one.
    const JobListChange nothing = add_paths(change.files, only_outputs, true);
    EXPECT_FALSE(nothing.changed);
    EXPECT_EQ(nothing.log_lines, (std::vector<std::string>{
                                     "已跳过以前的输出文件夹（其中的结果不再导入）：" + skipped_g,
                                     "未找到可处理的图片文件。",
                                 }));
}

TEST_F(JobListTest, OutputFollowsTheFolderOfTheFirstFile) {
    make("F/b.png");
    // Files in a subfolder come before those beside it, so x.png leads the list and the output
    // goes to F/a, not to the added folder F.
    const fs::path x = make("F/a/x.png");

    const std::vector<fs::path> inputs{input("F")};
    const JobListChange change = add_paths({}, inputs, false);
    ASSERT_FALSE(change.files.empty());
    EXPECT_EQ(path_to_utf8(change.files.front().path), path_to_utf8(x));
    EXPECT_EQ(path_to_utf8(derived_output_dir(change.files)),
              path_to_utf8(x.parent_path() / path_from_utf8("透明输出")));
    // These files need not exist: the folder is worked out from the first path alone, and the
    // second entry has no say.
    const std::vector<fs::path> listed{path_from_utf8("/data/图片/一.png"), "/other/b.png"};
    EXPECT_EQ(path_to_utf8(derived_output_dir(files_added_directly(listed))),
              testing::system_spelling("/data/图片/透明输出"));
    EXPECT_EQ(path_to_utf8(derived_output_dir({})), "");
}

}  // namespace
}  // namespace vitrell::batch
