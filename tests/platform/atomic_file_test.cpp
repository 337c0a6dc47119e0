#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/utf8_path.hpp"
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

// Temporaries that writers which have ended left behind go; one whose writer is still at work stays,
// however old it looks, and so does everything that only resembles a temporary.
TEST(AtomicFile, AbandonedTemporariesAreRemovedAndNothingElse) {
    TempDir dir;
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto old_file = [&](const std::string& name) {
        const fs::path file = dir.path() / path_from_utf8(name);
        write_file(file, "left behind");
        fs::last_write_time(file, hour_ago);
        return file;
    };
    const std::vector<fs::path> abandoned = {
        old_file(".photo.png.0123456789ab.tmp"),
        old_file(".照片 (2).webp.00aa11bb22cc.tmp"),
        old_file(".vitrell-write-check.fedcba987654.tmp"),
    };
    // No look-alike differs from an abandoned one by case alone: on Windows that is the same file.
    std::vector<fs::path> kept = {
        old_file("photo.png.0123456789ab.tmp"),      // not hidden
        old_file(".photo.png.0123456789AC.tmp"),     // upper-case digits
        old_file(".photo.png.0123456789a.tmp"),      // a token too short
        old_file(".photo.png.0123456789abc.tmp"),    // too long
        old_file(".0123456789ab.tmp"),               // no name before the token
        old_file(".photo.png-0123456789ab.tmp"),     // no dot before the token
        old_file(".photo.png.0123456789ab.tmp.bak"),
        old_file(".photo.png.0123456789ac.TMP"),
        old_file(".notes.tmp"),
    };
    const fs::path folder = dir / ".album.png.0123456789ab.tmp";
    fs::create_directory(folder);
    kept.push_back(folder);

    AtomicFileWriter live(dir / "live.png");
    live.write(as_bytes("still being written"));
    std::vector<fs::path> temporaries;
    for (const fs::path& entry : folder_entries(dir.path())) {
        if (path_to_utf8(entry.filename()).starts_with(".live.png.")) temporaries.push_back(entry);
    }
    ASSERT_EQ(temporaries.size(), 1u);
    ASSERT_TRUE(is_temporary_name(temporaries[0].filename()));
    // Where the system lets a file open for writing be aged, its age tells nothing either.
    std::error_code ageing_refused;
    fs::last_write_time(temporaries[0], hour_ago, ageing_refused);
    kept.push_back(temporaries[0]);

    EXPECT_EQ(remove_abandoned_temporaries(dir.path()), abandoned.size());
    for (const fs::path& file : abandoned) EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
    live.commit();
    EXPECT_EQ(read_file_bytes(dir / "live.png"), "still being written");
    EXPECT_EQ(remove_abandoned_temporaries(dir.path()), 0u);
}

#ifndef _WIN32
// A link named like a temporary is no temporary of ours, and what it leads to is no business of the
// run's either.
TEST(AtomicFile, ALinkNamedLikeATemporaryAndItsTargetStay) {
    TempDir dir;
    const fs::path target = dir / "precious.png";
    write_file(target, "keep me");
    const fs::path link = dir / ".photo.png.0123456789ab.tmp";
    fs::create_symlink(target, link);
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(target, hour_ago);
    EXPECT_EQ(remove_abandoned_temporaries(dir.path()), 0u);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file_bytes(target), "keep me");
}
#endif

}  // namespace
}  // namespace vitrell::testing
