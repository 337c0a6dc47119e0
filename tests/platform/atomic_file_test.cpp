#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "support/file_contents.hpp"
#include "support/file_system_limits.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

std::span<const uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(AtomicFile, WritesNewAndReplacesExistingFiles) {
    TempDir dir;
    const fs::path file = dir / "result.png";
    write_file_atomically(file, as_bytes("first"));
    EXPECT_EQ(read_file_bytes(file), "first");
    write_file_atomically(file, as_bytes("second, longer"));
    EXPECT_EQ(read_file_bytes(file), "second, longer");
    write_file_atomically(file, as_bytes(""));
    EXPECT_EQ(read_file_bytes(file), "");
    EXPECT_FALSE(hidden_from_file_managers(file)) << "the temporary's hidden state went along with the rename";
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

// Content written in pieces shows under the final name only once committed; a writer given up
// before that leaves the earlier file as it was and nothing beside it.
TEST(AtomicFile, PiecesReplaceTheFileOnlyOnCommitAndAnAbandonedWriterLeavesItAlone) {
    TempDir dir;
    const fs::path file = dir / "result.png";
    write_file_atomically(file, as_bytes("earlier"));
    {
        AtomicFileWriter writer(file);
        writer.write(as_bytes("new "));
        writer.write(as_bytes("content"));
        EXPECT_EQ(read_file_bytes(file), "earlier");
        EXPECT_EQ(folder_entries(dir.path()).size(), 2u) << "the temporary beside it";
        writer.commit();
    }
    EXPECT_EQ(read_file_bytes(file), "new content");
    {
        AtomicFileWriter abandoned(file);
        abandoned.write(as_bytes("half"));
    }
    EXPECT_EQ(read_file_bytes(file), "new content");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

// The message names the file the caller asked for, never the hidden temporary beside it.
TEST(AtomicFile, FileSystemFailuresNameTheDestinationWithTheSystemMessageAndLeaveNoTemporary) {
    TempDir dir;
    fs::create_directories(dir / "a folder");
    write_file(dir / "a file", "in the way");
    struct Case {
        const char* what;
        fs::path destination;
        std::string message;
    };
    const Case cases[] = {
        {"missing folder", dir / "missing" / "x.png", missing_folder_text()},
        {"a file for a folder", dir / "a file" / "x.png", file_for_a_folder_text()},
        {"destination is a folder", dir / "a folder", is_a_folder_text()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            write_file_atomically(c.destination, as_bytes("data"));
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.destination.string() + ": " + c.message);
        }
    }
    fs::remove(dir / "a file");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{dir / "a folder"});
    EXPECT_TRUE(fs::is_empty(dir / "a folder"));
}

TEST(AtomicFile, AFolderWithoutWritePermissionFailsAndKeepsTheFile) {
    if (const auto reason = testing::why_folder_rights_do_not_bind()) GTEST_SKIP() << *reason;
    TempDir dir;
    const fs::path file = dir / "result.png";
    write_file(file, "earlier");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    try {
        write_file_atomically(file, as_bytes("new"));
        ADD_FAILURE() << "wrote into a read-only folder";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), file.string() + ": 没有权限（" +
                                   std::make_error_code(std::errc::permission_denied).message() + "）");
    }
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(read_file_bytes(file), "earlier");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

TEST(AtomicFile, ANameNearTheLengthLimitStillGetsATemporarySibling) {
    // 251 bytes; the shortened temporary name would end inside a three-byte character at byte 200.
    TempDir dir;
    const fs::path file = dir / (std::string(199, 'a') + "像像像像像像像像像像像像像像像像.png");
    write_file_atomically(file, as_bytes("long"));
    EXPECT_EQ(read_file_bytes(file), "long");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<fs::path>{file});
}

}  // namespace
}  // namespace vitrell::testing
