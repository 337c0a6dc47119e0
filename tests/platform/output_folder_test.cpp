/*
 * Checks that create_output_folder builds a whole chain of folders, can be repeated, and reports a
 * blocked path as a std::runtime_error.
 */
#include "platform/output_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell {
namespace {

using ::testing::ThrowsMessage;

namespace fs = std::filesystem;

TEST(CreateOutputFolder, MakesMissingParentsAndAcceptsAnExistingFolder) {
    testing::TempDir dir;
    // Neither level exists yet, and the names bring in a blank and non-ASCII characters.
    const fs::path folder = dir / "a b/透明输出";
    create_output_folder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    create_output_folder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
}

// "<folder>: <the system's reason>", as the user typed the folder.
TEST(CreateOutputFolder, AFileInTheWayGivesTheFolderAndTheSystemsReason) {
    testing::TempDir dir;
    testing::write_file(dir / "taken", "a file");
    // The file blocks the path once as the requested folder itself and once as its parent; both
    // must give the same not_a_directory reason.
    for (const fs::path& folder : {dir / "taken", dir / "taken" / "sub"}) {
        EXPECT_THAT([&] { (void)create_output_folder(folder); },
                    ThrowsMessage<std::runtime_error>(
                        path_to_utf8(folder) + ": " + system_reason(std::make_error_code(std::errc::not_a_directory))))
            << folder;
    }
    // The failed calls must not have removed or replaced the file.
    EXPECT_TRUE(fs::is_regular_file(dir / "taken"));
}

}  // namespace
}  // namespace vitrell
