/*
 * Checks how a run picks output paths that clash neither with its sources nor with what it has
 * already written. A path starts as the source's stem plus the format's extension in the output
 * folder, and a clash adds " (2)", " (3)" and so on. RunOutputNames holds the taken names:
 * free_path_for offers one and mark_written records it, so the order of these calls decides the
 * numbers. names_when_all_written gives the names for a whole list at once. output_name_family
 * tells which sources could compete for a name and so must be named in list order.
 */
#include "batch/output_names.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codecs/format_table.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_system_limits.hpp"
#include "support/temp_dir.hpp"
#include "text/utf8.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

// Only the last extension is replaced, so "photo.final.jpg" keeps ".final", and the new one has
// the format's own spelling: ".TIFF" becomes ".tif". In "..png" the stem is a single dot, which
// gives "..png" again.
TEST(OutputPathFor, KeepsTheStemAndTakesTheFormatsExtension) {
    const struct {
        const char* source;
        OutputFormat format;
        const char* output;
    } cases[] = {
        {"/in/photo.final.jpg", OutputFormat::png, "/out/photo.final.png"},
        {"/in/scan.TIFF", OutputFormat::tiff, "/out/scan.tif"},
        {"/in/图 片.webp", OutputFormat::png, "/out/图 片.png"},
        {"/in/..png", OutputFormat::png, "/out/..png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_path_for(path_from_utf8(c.source), "/out", c.format), path_from_utf8(c.output))
            << c.source;
    }
}

// A stem that fills the system's limit on one name leaves no room for a longer extension or a
// number: it is cut short (at a character) so that every name offered fits, and stays unique.
TEST(RunOutputNames, CutsALongStemSoThatItsNameAndItsNumberedNamesFit) {
    // With ".png" this stem makes 254 characters and with ".webp" exactly 255, so both fit. The
    // numbered " (2).png" would make 258 and forces a cut.
    const std::string long_stem(250, 'a');
    // 84 three-byte characters: 252 bytes of UTF-8, or 84 units of UTF-16.
    std::string wide_stem;
    for (int i = 0; i < 84; ++i) wide_stem += "图";
    // The first two sources want one name. The third differs from them only after 245 characters,
    // so cutting can make it meet theirs. The wide stem with ".png" takes 256 bytes, one too many
    // where names are counted in bytes. These paths are never created on disk.
    const std::vector<SourceFile> sources = files_added_directly(std::vector<fs::path>{
        path_from_utf8("/in/" + long_stem + ".png"), path_from_utf8("/in/" + long_stem + ".jpg"),
        path_from_utf8("/in/" + long_stem.substr(0, 245) + "bbbbb.bmp"), path_from_utf8("/in2/" + wide_stem + ".png")});
    for (const OutputFormat format : {OutputFormat::png, OutputFormat::webp}) {
        const std::vector<fs::path> outputs = names_when_all_written(sources, "/out", format, false);
        ASSERT_EQ(outputs.size(), 4u);
        std::set<fs::path> distinct(outputs.begin(), outputs.end());
        EXPECT_EQ(distinct.size(), 4u);
        for (const fs::path& output : outputs) {
            const std::string name = path_to_utf8(output.filename());
            // The native string is measured because the limit counts the system's own units: bytes
            // on Unix, UTF-16 units on Windows.
            EXPECT_LE(output.filename().native().size(), 255u) << name;
            EXPECT_TRUE(name.ends_with(std::string(output_extension(format)))) << name;
            EXPECT_EQ(text::valid_utf8(name), name) << "no character is split";
        }
        // Results stand in source order, so this is the name of the .jpg, which loses the plain
        // name to the .png before it. Comparing only 200 characters leaves the exact length of the
        // cut open.
        const std::string second = path_to_utf8(outputs[1].filename());
        EXPECT_TRUE(second.starts_with(long_stem.substr(0, 200)) && second.find(" (2).") != std::string::npos)
            << second;
        // Sources whose names can meet share a family, so that a parallel run names them in order.
        EXPECT_EQ(output_name_family(sources[0], false), output_name_family(sources[2], false));
    }
}

// Each case names the run's sources, the outputs written so far (in order) and the name the
// next source gets.
TEST(RunOutputNames, TakesTheNextFreeNumberedNameWithinOneRun) {
    // A name is taken if a source of the run or an earlier output has it. For "a.tif" written into
    // its own folder, "a.tif" and "a (2).tif" are both sources, so "a (3).tif" is the first free
    // one. The dotted folder "/in/sub/.." must be recognised as "/in", yet the result keeps the
    // spelling it was given.
    const struct {
        const char* label;
        std::vector<std::string> sources;
        const char* out_dir;
        std::vector<const char*> written;
        const char* next_source;
        OutputFormat format;
        const char* expected;
    } cases[] = {
        {"a free name", {"/in/a.png"}, "/out", {}, "/in/a.png", OutputFormat::png, "/out/a.png"},
        {"taken by an earlier output", {"/in/a.png", "/in/b/a.jpg"}, "/out", {"/out/a.png"}, "/in/b/a.jpg",
         OutputFormat::png, "/out/a (2).png"},
        {"second and third taken", {"/x/1.jpg", "/y/1.jpg", "/z/1.jpg"}, "/out", {"/out/1.png", "/out/1 (2).png"},
         "/z/1.jpg", OutputFormat::png, "/out/1 (3).png"},
        {"the source itself", {"/in/a.png"}, "/in", {}, "/in/a.png", OutputFormat::png, "/in/a (2).png"},
        {"another source of the run", {"/in/logo.jpg", "/in/logo.png"}, "/in", {}, "/in/logo.jpg", OutputFormat::png,
         "/in/logo (2).png"},
        {"a numbered name that is a source", {"/in/a.tif", "/in/a (2).tif"}, "/in", {}, "/in/a.tif", OutputFormat::tiff,
         "/in/a (3).tif"},
        {"the folder written with dots", {"/in/a.png"}, "/in/sub/..", {}, "/in/a.png", OutputFormat::png, "/in/sub/../a (2).png"},
        {"another extension is no clash", {"/in/a.png"}, "/in", {}, "/in/a.png", OutputFormat::tiff, "/in/a.tif"},
    };
    // The paths above are absolute on Unix; Windows needs a drive before them.
#ifdef _WIN32
    const auto absolute = [](std::string_view text) { return path_from_utf8("C:" + std::string(text)); };
#else
    const auto absolute = [](std::string_view text) { return path_from_utf8(text); };
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<fs::path> sources;
        for (const std::string& source : c.sources) sources.push_back(absolute(source));
        RunOutputNames names(files_added_directly(sources), absolute(c.out_dir), false);
        // Stands in for the saves of a run: a name counts as used once it is reported here.
        for (const char* written : c.written) names.mark_written(absolute(written));
        EXPECT_EQ(names.free_path_for({absolute(c.next_source), {}}, c.format), absolute(c.expected));
    }
}

// A same-name tree, with a folder named like an output and a file added directly, named when every
// file is written: kept folders number per folder and never give a file a folder's name.
TEST(NamesWhenAllWritten, KeptFoldersNumberWithinEachFolder) {
#ifdef _WIN32
    const auto absolute = [](std::string_view text) { return path_from_utf8("C:" + std::string(text)); };
#else
    const auto absolute = [](std::string_view text) { return path_from_utf8(text); };
#endif
    const fs::path in = absolute("/in");
    // The second field is the folder whose inner structure is kept; it is empty for a file added
    // directly, which lands in the output folder itself. So with kept folders "/other/x.png" meets
    // "/in/x.png" and becomes "x (2).png". "y.jpg" becomes "y (2).png" there because "y.png" is
    // needed as a folder, but gets "y.png" in the flat case, where no such folder arises.
    const std::vector<SourceFile> sources = {
        {absolute("/in/a/x.jpg"), in},    {absolute("/in/a/x.png"), in}, {absolute("/in/b/x.png"), in},
        {absolute("/in/x.png"), in},      {absolute("/in/y.jpg"), in},   {absolute("/in/y.png/z.png"), in},
        {absolute("/other/x.png"), {}},
    };
    const struct {
        const char* out_dir;
        bool keep_folders;
        std::vector<const char*> outputs;
    } cases[] = {
        {"/out", true,
         {"/out/a/x.png", "/out/a/x (2).png", "/out/b/x.png", "/out/x.png", "/out/y (2).png", "/out/y.png/z.png",
          "/out/x (2).png"}},
        {"/out", false,
         {"/out/x.png", "/out/x (2).png", "/out/x (3).png", "/out/x (4).png", "/out/y.png", "/out/z.png",
          "/out/x (5).png"}},
        // Into the tree itself: the sources keep their names in their own folders.
        {"/in", true,
         {"/in/a/x (2).png", "/in/a/x (3).png", "/in/b/x (2).png", "/in/x (2).png", "/in/y (2).png",
          "/in/y.png/z (2).png", "/in/x (3).png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.out_dir) + (c.keep_folders ? " kept" : " flat"));
        std::vector<fs::path> expected;
        // Both sides get the system's separators, so that slashes alone cannot make a difference.
        for (const char* output : c.outputs) expected.push_back(absolute(output).make_preferred());
        std::vector<fs::path> named = names_when_all_written(sources, absolute(c.out_dir), OutputFormat::png,
                                                             c.keep_folders);
        for (fs::path& output : named) output.make_preferred();
        EXPECT_EQ(named, expected);
    }
}

// Sources share a family when the names offered to them can meet: " (n)" endings are no part of it.
TEST(OutputNameFamily, IsTheStemWithoutItsNumberedEndings) {
#ifdef _WIN32
    constexpr bool CASE_BLIND = true;
#else
    constexpr bool CASE_BLIND = false;
#endif
    // An ending counts only as a space, then digits in parentheses, at the very end of the stem.
    // It is removed repeatedly: "x (2) (3)" becomes "x (2)" and then "x".
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/in/x.png", "/other/x.jpg", true},
        {"/in/x (2).png", "/in/x.png", true},
        {"/in/x (2) (3).tif", "/in/x.webp", true},
        {"/in/x (12).png", "/in/x (3).png", true},
        {"/in/图 片 (2).png", "/in/图 片.png", true},
        {"/in/X.png", "/in/x (2).png", CASE_BLIND},
        {"/in/y.png", "/in/x.png", false},
        {"/in/x (a).png", "/in/x.png", false},
        {"/in/x(2).png", "/in/x.png", false},
        {"/in/x ().png", "/in/x.png", false},
        {"/in/x (2)y.png", "/in/x.png", false},
        {"/in/x (2.png", "/in/x.png", false},
    };
    for (const auto& c : cases) {
        // Only equality is compared, so the form of the family value itself may change freely.
        EXPECT_EQ(output_name_family({path_from_utf8(c.a), {}}, false) ==
                      output_name_family({path_from_utf8(c.b), {}}, false),
                  c.same)
            << c.a << " and " << c.b;
    }
}

// With kept folders only sources bound for one folder can meet; without, every folder is the same.
TEST(OutputNameFamily, WithKeptFoldersIsAlsoTheOutputsFolder) {
    const fs::path in = "/in";
    // In the fourth case both files lie in a folder "a", but the second was added directly and
    // goes to the top of the output folder, so the two cannot meet while folders are kept.
    const struct {
        SourceFile a;
        SourceFile b;
        bool same_kept;
        bool same_flat;
    } cases[] = {
        {{"/in/a/x.png", in}, {"/in/a/x (2).jpg", in}, true, true},
        {{"/in/a/x.png", in}, {"/in/b/x.png", in}, false, true},
        {{"/in/x.png", in}, {"/other/x.png", {}}, true, true},
        {{"/in/a/x.png", in}, {"/other/a/x.png", {}}, false, true},
        {{"/in/a/x.png", in}, {"/in/a/y.png", in}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(path_to_utf8(c.a.path) + " and " + path_to_utf8(c.b.path));
        EXPECT_EQ(output_name_family(c.a, true) == output_name_family(c.b, true), c.same_kept);
        EXPECT_EQ(output_name_family(c.a, false) == output_name_family(c.b, false), c.same_flat);
    }
}

TEST(RunOutputNames, FindsTheSourcesFolderThroughARelativePathAndALink) {
    testing::TempDir dir;
    if (const auto reason = testing::why_links_cannot_be_made(dir.path())) GTEST_SKIP() << *reason;
    fs::create_directory(dir / "photos");
    fs::create_directory_symlink(dir / "photos", dir / "link");
    // Only the folder is made canonical, since a.png is never created and fs::canonical needs an
    // existing path. The clash must therefore be found through the folder, which the link reaches
    // under another name.
    const std::vector<SourceFile> sources = {{fs::canonical(dir / "photos") / "a.png", {}}};
    const SourceFile source{dir / "photos/a.png", {}};
    EXPECT_EQ(RunOutputNames(sources, dir / "link", false).free_path_for(source, OutputFormat::png),
              dir / "link/a (2).png");

    // The working directory belongs to the whole process. The name is computed while "." still
    // means the photos folder, and the old directory is restored before the temporary one is
    // removed.
    const fs::path before = fs::current_path();
    fs::current_path(dir / "photos");
    const fs::path relative = RunOutputNames(sources, ".", false).free_path_for(source, OutputFormat::png);
    fs::current_path(before);
    EXPECT_EQ(relative, fs::path("./a (2).png"));
}

// A file already on disk does not reserve its name; only this run's sources and outputs do. A
// check for existing files in free_path_for would number this output and break the rule.
TEST(RunOutputNames, AFileFromAnEarlierRunTakesNoName) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", "left by an earlier run");
    const std::vector<SourceFile> sources = {{"/in/a.png", {}}};
    const RunOutputNames names(sources, dir.path(), false);
    EXPECT_EQ(names.free_path_for(sources.front(), OutputFormat::png), dir / "a.png");
}

}  // namespace
}  // namespace vitrell::batch
