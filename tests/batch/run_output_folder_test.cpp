/*
 * Checks how make_run_output_folder prepares the folder a run writes to: an empty result means the
 * folder is ready, and a failure carries the whole message for the user. Real files and folders
 * inside a TempDir set up the cases, and the expected reasons are built from std::errc values
 * rather than spelled out. The second test takes write rights away, so it is skipped where they do
 * not bind.
 */
#include "batch/run_output_folder.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_system_limits.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

TEST(MakeRunOutputFolder, MakesTheFolderOrSaysWhyNotInTheUsersWords) {
    testing::TempDir dir;
    testing::write_file(dir / "taken", "a file where the folder should go");
    fs::create_directory(dir / "existing");
    const std::string not_a_folder = system_reason(std::make_error_code(std::errc::not_a_directory));
    const struct {
        fs::path folder;
        std::optional<std::string> message;  // none: the folder is there afterwards
    } cases[] = {
        {dir / "a b/透明输出/nested", std::nullopt},
        {dir / "existing", std::nullopt},
        {dir / "taken", "无法创建输出目录：" + path_to_utf8(dir / "taken") + ": " + not_a_folder},
        {dir / "taken/sub", "无法创建输出目录：" + path_to_utf8(dir / "taken/sub") + ": " + not_a_folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(path_to_utf8(c.folder));
        const std::optional<OutputFolderFailure> failure = make_run_output_folder(c.folder);
        // Both sides are optionals, so an unexpected failure, a missing one and a wrong message
        // all show in this one comparison.
        EXPECT_EQ(failure ? std::optional<std::string>(failure->message) : std::nullopt, c.message);
        if (!c.message) {
            EXPECT_TRUE(fs::is_directory(c.folder));
            EXPECT_TRUE(fs::is_empty(c.folder)) << "the write check leaves nothing behind";
        }
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "taken"));
}

TEST(MakeRunOutputFolder, AFolderThatCannotBeWrittenIsRefusedWithTheReason) {
    if (const auto reason = testing::why_folder_rights_do_not_bind()) GTEST_SKIP() << *reason;
    testing::TempDir dir;
    const fs::path folder = dir / "locked";
    testing::write_file(folder / "earlier.png", "an earlier output");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    const std::optional<OutputFolderFailure> failure = make_run_output_folder(folder);
    // The rights come back before the first assertion, because a failing ASSERT_TRUE leaves the
    // test at once and earlier.png cannot be deleted while its folder is read-only.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, "无法写入输出目录：" + path_to_utf8(folder) + ": 没有权限（" +
                                    std::make_error_code(std::errc::permission_denied).message() + "）");
    // The one entry is earlier.png: the refused attempt neither removed it nor left a file of its
    // own.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vitrell::batch
