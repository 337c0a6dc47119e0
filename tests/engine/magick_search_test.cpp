/*
 * Checks where ImageMagick is looked for and which find wins. magick_candidate_paths is compared
 * with a list of fixed places under each base folder; find_magick is then run on folders where
 * chosen places exist. The order under test is the candidates first, then "magick" along PATH, and
 * last, except on Windows, "convert" along PATH. Each test sets PATH itself, so an ImageMagick
 * installed on the machine can't change the outcome.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/codecs/magick.hpp"
#include "support/scoped_environment.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {
namespace {

namespace fs = std::filesystem;

// The twelve places under one base, in search order.
const char* const UNDER_BASE[] = {
    "magick.exe",
    "tools/magick.exe",
    "magick",
    "tools/magick",
    "ImageMagick/magick.exe",
    "tools/ImageMagick/magick.exe",
    "ImageMagick/magick",
    "tools/ImageMagick/magick",
    "imagemagick/magick.exe",
    "tools/imagemagick/magick.exe",
    "imagemagick/magick",
    "tools/imagemagick/magick",
};

// Every place under the first base comes before any under the second. With two bases, positions 1
// to 12 belong to the first and 13 to 24 to the second.
std::vector<fs::path> expected_candidates(const std::vector<fs::path>& bases) {
    std::vector<fs::path> candidates;
    for (const fs::path& base : bases) {
        for (const char* place : UNDER_BASE) candidates.push_back(base / place);
    }
    return candidates;
}

ProgramFolders packaged(const fs::path& resources, const fs::path& executable) {
    return {.packaged = true, .resource_dir = resources, .executable_dir = executable, .source_dir = {}};
}

TEST(MagickCandidates, ComeInTheirFixedOrderForEveryKindOfRun) {
    TempDir dir;
    // An unpackaged run searches the current folder, so the test moves to one it knows.
    ScopedCurrentFolder working(dir.path());
    const fs::path res = dir / "res", exe = dir / "exe", src = dir / "src";
    // A missing resource folder is left out of the list, which leaves 12 candidates instead of 24.
    const ProgramFolders without_resources{.packaged = true, .resource_dir = std::nullopt, .executable_dir = exe,
                                           .source_dir = {}};
    // The resource and executable folders are set here on purpose: an unpackaged run has to ignore
    // them and use the source folder and the current folder.
    const ProgramFolders unpackaged{.packaged = false, .resource_dir = res, .executable_dir = exe, .source_dir = src};
    EXPECT_EQ(magick_candidate_paths(packaged(res, exe)), expected_candidates({res, exe}));
    EXPECT_EQ(magick_candidate_paths(without_resources), expected_candidates({exe}));
    // Asks the system for the current folder instead of using dir.path(), because the system may
    // report it with symbolic links resolved.
    EXPECT_EQ(magick_candidate_paths(unpackaged), expected_candidates({src, fs::current_path()}));
}

TEST(MagickSearch, TheFirstExistingCandidateWinsOverLaterOnesAndOverThePath) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    struct Case {
        const char* what;
        std::set<int> present;  // 1-based positions in the list of 24
        bool on_path;
        std::optional<int> winner;  // 0 for the one on the search path
    };
    // Position 12 is the last place under the first base and 13 the first under the second, so the
    // third row tests the border between the bases.
    const Case cases[] = {
        {"1 and 2", {1, 2}, false, 1},
        {"2 and 5", {2, 5}, false, 2},
        {"first base beats the second", {12, 13, 24}, false, 12},
        {"second base alone", {24}, true, 24},
        {"a lower-case folder", {11}, false, 11},
        {"any candidate beats the path", {7}, true, 7},
        {"the path when no candidate exists", {}, true, 0},
        {"nothing anywhere", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so files of an earlier case can't win a later one.
        TempDir dir;
        const std::vector<fs::path> candidates = expected_candidates({dir / "res", dir / "exe"});
        // Existence is the only test: a plain data file counts.
        for (int position : c.present) write_file(candidates[position - 1], "");
        // This program exists in every case; on_path decides whether PATH leads to it.
        write_script(dir / "bin/magick", "");
        ScopedEnvironmentVariable path("PATH", c.on_path ? (dir / "bin").string() : "");
        std::optional<fs::path> expected;
        // Three outcomes: no winner leaves `expected` empty, 0 means the program on PATH, and
        // another number is a candidate's position.
        if (c.winner) expected = *c.winner == 0 ? dir / "bin/magick" : candidates[*c.winner - 1];
        EXPECT_EQ(find_magick(packaged(dir / "res", dir / "exe")), expected);
    }
}

// Debian 12 ships only ImageMagick 6, whose converter is "convert": taken along PATH when no
// "magick" is found anywhere, never before one. Windows has a system tool of that name.
#ifdef _WIN32
TEST(MagickSearch, ConvertIsNeverTakenOnWindows) {
    TempDir dir;
    // The file exists and its folder is on PATH, so the empty result comes from refusing the name.
    write_file(dir / "bin/convert.exe", "");
    ScopedEnvironmentVariable path("PATH", (dir / "bin").string());
    EXPECT_EQ(find_magick(packaged(dir / "res", dir / "exe")), std::nullopt);
    EXPECT_FALSE(is_imagemagick6_converter(dir / "bin/convert.exe"));
}
#else
TEST(MagickSearch, ImageMagick6sConverterIsTheLastResort) {
    TempDir dir;
    write_script(dir / "im6/convert", "");
    write_script(dir / "im7/magick", "");
    const ProgramFolders folders = packaged(dir / "res", dir / "exe");
    {
        // The folder with "convert" comes first on PATH and "magick" still wins, so the whole PATH
        // has to be searched for "magick" before "convert" is considered.
        ScopedEnvironmentVariable path("PATH", (dir / "im6").string() + ":" + (dir / "im7").string());
        EXPECT_EQ(find_magick(folders), dir / "im7/magick");
    }
    ScopedEnvironmentVariable path("PATH", (dir / "im6").string());
    // Now PATH offers "convert" alone. A candidate under the executable folder beats it, and once
    // that is removed "convert" is taken.
    write_file(dir / "exe/tools/magick", "");
    EXPECT_EQ(find_magick(folders), dir / "exe/tools/magick");
    fs::remove(dir / "exe/tools/magick");
    EXPECT_EQ(find_magick(folders), dir / "im6/convert");
    EXPECT_TRUE(is_imagemagick6_converter(dir / "im6/convert"));
    EXPECT_FALSE(is_imagemagick6_converter(dir / "im7/magick"));
}
#endif

TEST(MagickSearch, AFolderNamedLikeACandidateCounts) {
    TempDir dir;
    // A folder passes because existence is all that is tested; what kind of entry it is plays no
    // part.
    fs::create_directories(dir / "exe/tools/magick");
    ScopedEnvironmentVariable path("PATH", "");
    EXPECT_EQ(find_magick(packaged(dir / "res", dir / "exe")), dir / "exe/tools/magick");
}

TEST(MagickSearch, AMagickOnlyInTheCurrentFolderIsNotUsed) {
    TempDir dir;
    write_script(dir / "cwd/magick", "");
    ScopedCurrentFolder working(dir / "cwd");
    // Each value could lead a search to the current folder: an empty PATH, ".", ":" with its two
    // empty entries, which POSIX shells read as the current folder, and a relative folder.
    for (const char* search_path : {"", ".", ":", "bin"}) {
        ScopedEnvironmentVariable path("PATH", search_path);
        EXPECT_EQ(find_magick(packaged(dir / "res", dir / "exe")), std::nullopt) << search_path;
    }
}

TEST(MagickSearch, AnUnpackagedRunLooksInTheSourceFolderThenTheCurrentFolder) {
    SKIP_WHERE_SCRIPTS_CANNOT_RUN();
    TempDir dir;
    write_file(dir / "cwd/tools/magick", "");
    ScopedCurrentFolder working(dir / "cwd");
    ScopedEnvironmentVariable path("PATH", "");
    ProgramFolders folders{.packaged = false, .resource_dir = {}, .executable_dir = {}, .source_dir = dir / "src"};
    EXPECT_EQ(find_magick(folders), fs::current_path() / "tools/magick");
    // This is place 11 under the source folder, while the earlier find is place 4 under the
    // current folder. The base counts before the place, so the new file wins.
    write_file(dir / "src/imagemagick/magick", "");
    EXPECT_EQ(find_magick(folders), dir / "src/imagemagick/magick");
}

}  // namespace
}  // namespace vitrell::testing
