/*
 * Checks the life of a TempFolder: created under the system's temporary folder, filled, then
 * removed by its destructor, or refused with an exception. The tests point the system's variable
 * at a folder of their own, so they decide where the folder lands and can look at what is left
 * there.
 */
#include "platform/temp_folder.hpp"

#include <gtest/gtest.h>

#include "platform/utf8_path.hpp"
#include "support/file_contents.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// The variable that names the system's temporary folder, read first.
#ifdef _WIN32
constexpr const char* TEMP_VARIABLE = "TMP";
#else
constexpr const char* TEMP_VARIABLE = "TMPDIR";
#endif

TEST(TempFolder, IsAFreshFolderInTheSystemTemporaryFolderRemovedWithItsContent) {
    TempDir system_temp;
    ScopedEnvironmentVariable tmpdir(TEMP_VARIABLE, path_to_utf8(system_temp.path()));
    // Kept outside the block, because the path is needed after the folder object is gone.
    fs::path first_path;
    {
        const TempFolder first("transparent_batch_");
        const TempFolder second("transparent_batch_");
        first_path = first.path();
        EXPECT_EQ(first.path().parent_path(), system_temp.path());
        // rfind from position 0 can match only at the start, so 0 means the name begins with the
        // prefix.
        EXPECT_EQ(first.path().filename().string().rfind("transparent_batch_", 0), 0u);
        EXPECT_NE(first.path(), second.path());
        EXPECT_TRUE(fs::is_directory(first.path()));
        // Content two folders deep makes the removal recursive.
        write_file(first.path() / "nested/deeper/converted.png", "data");
    }
    EXPECT_FALSE(fs::exists(first_path));
    // An empty listing shows that the second folder went too.
    EXPECT_EQ(folder_entries(system_temp.path()), std::vector<fs::path>{});
}

TEST(TempFolder, AnUnusableSystemTemporaryFolderFailsWithTheSystemMessage) {
    TempDir dir;
    write_file(dir / "a file", "");
    struct Case {
        fs::path tmpdir;
        const char* message;
    };
    const Case cases[] = {
        {dir / "missing", "文件或文件夹不存在（No such file or directory）"},
        {dir / "a file", "系统错误（Not a directory）"},
    };
    for (const Case& c : cases) {
        ScopedEnvironmentVariable tmpdir(TEMP_VARIABLE, path_to_utf8(c.tmpdir));
        try {
            const TempFolder folder("transparent_batch_");
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "created " << folder.path();
        } catch (const std::runtime_error& error) {
#ifdef _WIN32
            // The folder is checked under the name the system gives it.
            EXPECT_EQ(std::string(error.what()), std::string("%TEMP%: ") + c.message);
#else
            EXPECT_EQ(std::string(error.what()), c.tmpdir.string() + ": " + c.message);
#endif
        }
    }
}

}  // namespace
}  // namespace vitrell::testing
