// The edits file: files' own settings written and read back as the command line's words, entries
// by paths relative to the file's folder where they can be, and one clear message for a file that
// cannot be used.

#include "batch/edits_file.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "platform/utf8_path.hpp"
#include "support/file_contents.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// As a run lists its files: resolved.
fs::path resolved(const fs::path& path) { return fs::weakly_canonical(path); }

// A failed read is reported with its own message and then turned into an empty map, so the
// caller's comparison still runs and the test's output shows the reason next to the mismatch.
FileEditsMap read_back(const fs::path& file) {
    auto read = read_edits_file(file);
    if (const auto* error = std::get_if<EditsFileError>(&read)) ADD_FAILURE() << error->message;
    // ADD_FAILURE records a failure without leaving the function, so the alternative is checked
    // again here; std::get on a variant holding the error would throw instead.
    return std::holds_alternative<FileEditsMap>(read) ? std::get<FileEditsMap>(std::move(read)) : FileEditsMap{};
}

// Every setting has a value, so a key lost in writing or reading shows up as a difference. `holes`
// and `uneven` differ so that a stored false is told apart from an unset value, the blue of 0x0A
// needs its leading zero in "#FF800A", and 4294967295 is the largest coordinate 32 unsigned bits
// can hold.
const FileEdits EVERY_SETTING{
    .mode = Mode::remove_white,
    .tolerance = Tolerance{30},
    .color = Rgb{0xFF, 0x80, 0x0A},
    .edges = EdgeMode::soft,
    .holes = true,
    .uneven = false,
    .marks = {.remove = {{12, 40}}, .keep = {{80, 95}, {0, 4'294'967'295u}}},
};

TEST(EditsFile, WritesTheCommandLinesWordsByRelativeOrAbsolutePathsAndReadsThemBack) {
    TempDir folder;
    TempDir elsewhere;
    const fs::path edits_file = folder / "vitrell-edits.json";
    // The name goes through path_from_utf8 because fs::path reads a plain narrow string in the
    // system's code page on Windows. Neither the image nor its folders are created:
    // weakly_canonical resolves the part that exists and normalizes the rest.
    const fs::path below = resolved(folder.path() / path_from_utf8("图片/sub/猫.png"));
    const fs::path beside = resolved(folder / "b.jpg");
    const fs::path outside = resolved(elsewhere / "c.png");
    const FileEditsMap edits = {
        {below, EVERY_SETTING},
        {beside, {.mode = Mode::keep_alpha, .marks = {.remove = {{3, 4}}}}},
        {outside, {.holes = false}},
        {resolved(folder / "untouched.png"), {}},
    };
    write_edits_file(edits_file, edits);

    const auto json = nlohmann::json::parse(testing::read_file_bytes(edits_file));
    EXPECT_EQ(json.at("version"), 1);
    // Parsed values are compared, so the order of keys and the spacing in the file do not matter.
    // Settings left unset must be absent rather than null: "b.jpg" has a mode and one remove
    // point, and so neither a threshold nor an empty "keep_points".
    nlohmann::json expected_files = nlohmann::json::parse(R"({
        "图片/sub/猫.png": {"mode": "white", "threshold": 30, "color": "#FF800A", "edges": "soft", "holes": true,
                            "uneven": false, "remove_points": [[12, 40]], "keep_points": [[80, 95], [0, 4294967295]]},
        "b.jpg": {"mode": "keep", "remove_points": [[3, 4]]}})");
    // On Windows a drive-lettered path with the system's own separators.
    expected_files[path_to_utf8(outside)] = nlohmann::json::parse(R"({"holes": false})");
    EXPECT_EQ(json.at("files"), expected_files) << "relative with '/', absolute outside, no entry without settings";

    // An entry without settings is not written, so it cannot come back: of the four entries put
    // in, three are expected.
    FileEditsMap without_empty = edits;
    without_empty.erase(resolved(folder / "untouched.png"));
    EXPECT_EQ(read_back(edits_file), without_empty);
}

TEST(EditsFile, ReadsEntriesAgainstItsOwnFolderAndPassesOverUnknownKeys) {
    TempDir folder;
    TempDir elsewhere;
    const fs::path outside = resolved(elsewhere / "far.png");
    // The unknown keys stand both beside "files" and inside an entry, one of them with an object
    // as its value. In the second entry a null mode reads as unset while a threshold of 0 stays a
    // real setting, and "./sub/../b.png" must land on b.png in the edits file's folder.
    nlohmann::json document = nlohmann::json::parse(R"({
        "version": 1, "made_by": "a later version",
        "files": {
            "sub/a.png": {"mode": "white", "threshold": 30, "color": "#FFFFFF", "edges": "soft", "holes": true,
                          "uneven": false, "remove_points": [[12, 40]], "keep_points": [[80, 95]], "zoom": 3.5,
                          "note": {"nested": true}},
            "./sub/../b.png": {"threshold": 0, "mode": null}}})");
    // The absolute path is known only at run time, so it is added here. Its empty object is kept
    // on reading, as an entry with no settings, although writing would leave such an entry out.
    document["files"][path_to_utf8(outside)] = nlohmann::json::object();
    const fs::path edits_file = folder / "edits.json";
    testing::write_file(edits_file, document.dump());
    const FileEditsMap expected = {
        {resolved(folder / "sub/a.png"),
         {.mode = Mode::remove_white, .tolerance = Tolerance{30}, .color = Rgb{255, 255, 255},
          .edges = EdgeMode::soft, .holes = true, .uneven = false,
          .marks = {.remove = {{12, 40}}, .keep = {{80, 95}}}}},
        {resolved(folder / "b.png"), {.tolerance = Tolerance{0}}},
        {outside, {}},
    };
    EXPECT_EQ(read_back(edits_file), expected);
}

TEST(EditsFile, ABrokenOrForeignFileGetsOneMessageNamingTheFileAndWhatIsWrong) {
    // Wraps one entry in an otherwise valid file, so only that entry can be the cause of the
    // error: `{"uneven": 1}` becomes `{"version": 1, "files": {"a.png": {"uneven": 1}}}`.
    const auto with_entry = [](const std::string& entry) {
        return R"({"version": 1, "files": {"a.png": )" + entry + "}}";
    };
    // `says` is a fragment looked for anywhere in the message. The rows go from text that does not
    // parse, through a wrong outer shape, to single values within an entry. Limits are tried one
    // step outside: 256 for a threshold, and 4294967296 for a coordinate, one more than the value
    // that survives the round trip above. In the last row "a.png" and "./a.png" are different keys
    // that resolve to one path.
    const struct {
        const char* name;
        std::string content;
        std::string says;
    } cases[] = {
        {"not JSON", "version=1", "不是有效的 JSON"},
        {"empty", "", "不是有效的 JSON"},
        {"cut short", R"({"version": 1, "files": {"a.png": {"mode": "wh)", "不是有效的 JSON"},
        {"not UTF-8", "{\"version\": 1, \"files\": {\"\xC3\x28.png\": {}}}", "不是有效的 JSON"},
        {"a list", "[1, 2]", "不是 Vitrell 的编辑文件"},
        {"another program's settings", R"({"theme": "dark"})", "不是 Vitrell 的编辑文件"},
        {"no files", R"({"version": 1})", "不是 Vitrell 的编辑文件"},
        {"a later version", R"({"version": 2, "files": {}})", "版本 2 不受支持"},
        {"a version as text", R"({"version": "1", "files": {}})", "不受支持"},
        {"files as a list", R"({"version": 1, "files": []})", "files 应为对象"},
        {"an entry as text", with_entry(R"("white")"), "“a.png” 的设置应为对象"},
        {"an unknown mode", with_entry(R"({"mode": "grey"})"), "“a.png” 的 mode 应为 auto、keep、white、black、color 之一"},
        {"a window label for the mode", with_entry(R"({"mode": "去白底"})"), "mode 应为"},
        {"a threshold above 255", with_entry(R"({"threshold": 256})"), "threshold 应为 0 到 255 的整数"},
        {"a negative threshold", with_entry(R"({"threshold": -1})"), "threshold 应为 0 到 255 的整数"},
        {"a fractional threshold", with_entry(R"({"threshold": 12.5})"), "threshold 应为 0 到 255 的整数"},
        {"a threshold as text", with_entry(R"({"threshold": "30"})"), "threshold 应为 0 到 255 的整数"},
        {"a colour of bad digits", with_entry(R"({"color": "#GG0000"})"), "“a.png” 的 color"},
        {"a colour as a number", with_entry(R"({"color": 16777215})"), "color 应为 #RRGGBB"},
        {"unknown edges", with_entry(R"({"edges": "blurry"})"), "edges 应为 hard、soft 之一"},
        {"holes as text", with_entry(R"({"holes": "yes"})"), "holes 应为 true 或 false"},
        {"uneven as a number", with_entry(R"({"uneven": 1})"), "uneven 应为 true 或 false"},
        {"points as text", with_entry(R"({"remove_points": "12,40"})"), "remove_points 应为由 [x, y] 组成的数组"},
        {"a point of one number", with_entry(R"({"keep_points": [[1]]})"), "keep_points 中的每个点应为 [x, y]"},
        {"a negative coordinate", with_entry(R"({"remove_points": [[-1, 2]]})"), "remove_points 中的坐标应为不小于 0 的整数"},
        {"a coordinate beyond any image", with_entry(R"({"keep_points": [[1, 4294967296]]})"), "keep_points 中的坐标"},
        {"a fractional coordinate", with_entry(R"({"keep_points": [[1.5, 2]]})"), "keep_points 中的坐标"},
        {"two entries for one file", R"({"version": 1, "files": {"a.png": {}, "./a.png": {}}})", "指向同一个文件"},
    };
    TempDir folder;
    // A name outside ASCII, so the message has to carry the path as UTF-8 to match.
    const fs::path edits_file = folder.path() / path_from_utf8("编辑.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(edits_file, c.content);
        const auto read = read_edits_file(edits_file);
        // ASSERT leaves the whole test, not just this round, because std::get below needs the
        // error alternative; a broken file that is accepted therefore ends the remaining cases
        // too.
        ASSERT_TRUE(std::holds_alternative<EditsFileError>(read));
        const std::string& message = std::get<EditsFileError>(read).message;
        // Position 0 means the message must begin with this sentence, not merely contain it.
        EXPECT_EQ(message.find("编辑文件 " + path_to_utf8(edits_file) + " 无法使用："), 0u) << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
    // A file that does not exist is also answered with the error alternative rather than an
    // exception.
    const auto missing = read_edits_file(folder / "missing.json");
    ASSERT_TRUE(std::holds_alternative<EditsFileError>(missing));
    EXPECT_NE(std::get<EditsFileError>(missing).message.find("missing.json"), std::string::npos);
}

TEST(EditsFile, AWriteReplacesTheFileWholeOrLeavesItAsItWas) {
    TempDir folder;
    const fs::path edits_file = folder / "vitrell-edits.json";
    write_edits_file(edits_file, {{resolved(folder / "a.png"), {.mode = Mode::remove_black}}});
    // The second write names a different image, so finding b.png alone afterwards shows that
    // entries are replaced, not merged with those already in the file.
    write_edits_file(edits_file, {{resolved(folder / "b.png"), {.holes = true}}});
    EXPECT_EQ(read_back(edits_file), (FileEditsMap{{resolved(folder / "b.png"), {.holes = true}}}));

    // A folder where the file should be: the write fails, says where, and leaves nothing behind.
    const fs::path blocked = folder / "blocked";
    fs::create_directory(blocked);
    // Taken before the failing write, to show that the good edits file beside the blocked path
    // keeps its exact bytes.
    const std::string before = testing::read_file_bytes(edits_file);
    // Unlike reading, writing reports failure by throwing. std::filesystem::filesystem_error
    // derives from std::runtime_error, so either type is caught here, and the text must name the
    // path.
    try {
        write_edits_file(blocked, {{resolved(folder / "a.png"), {.holes = true}}});
        ADD_FAILURE() << "a folder was written over";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("blocked"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    // The two entries are vitrell-edits.json and the "blocked" folder; a third would be something
    // the failed write left behind.
    EXPECT_EQ(testing::folder_entries(folder.path()).size(), 2u) << "no temporary left";
    EXPECT_EQ(testing::read_file_bytes(edits_file), before);
}

}  // namespace
}  // namespace vitrell::batch
