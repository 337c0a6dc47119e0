// Runs on a real same-name tree: a folder with x at its top and in subfolders, and a file of the
// same name added directly, written flat and with the folders kept.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/gather.hpp"
#include "batch/run_batch.hpp"
#include "batch/shard.hpp"
#include "collected_records.hpp"
#include "engine/codecs/image_readers.hpp"
#include "platform/utf8_path.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::system_spelling;

// Five solid images that all want the output name x.png, each in its own colour. The names alone
// could not show which source an output came from, so written() pairs each name with the colour
// found inside.
class KeptFoldersTest : public ::testing::Test {
protected:
    KeptFoldersTest() {
        write(dir / "in/x.png", testing::make_png(solid(TOP)));
        write(dir / "in/a/x.png", testing::make_png(solid(IN_A)));
        write(dir / "in/b/x.png", testing::make_png(solid(IN_B)));
        // Another extension than the rest, but outputs are PNG, so this file competes for x.png as
        // well.
        write(dir / "in/c/d/x.tif", testing::make_tiff(solid(IN_C_D)));
        write(dir / "other/x.png", testing::make_png(solid(DIRECT)));
        // Beside "in", not below it, so gathering again after a run still meets the sources only.
        fs::create_directory(out_dir);
    }

    // The tree walked from its folder, then the other file named directly.
    std::vector<SourceFile> gathered() const {
        // Gathering yields a/x.png, b/x.png, c/d/x.tif, the top x.png and then the direct one. The
        // record numbers and the numbered names expected below all rest on this order.
        const std::vector<fs::path> inputs{dir / "in", dir / "other/x.png"};
        return gather_image_files(inputs).files;
    }

    CollectedRecords run(bool keep_folders) const {
        ProcessOptions options;
        // The tests compare colours exactly, so the run needs a mode that brings a solid image
        // through unchanged.
        options.mode = Mode::keep_alpha;
        options.keep_folders = keep_folders;
        CollectedRecords collected;
        // std::ref makes the records land in this object; a plain argument could be copied and
        // leave it empty.
        run_batch(processor, gathered(), out_dir, options, std::ref(collected));
        return collected;
    }

    // Every file below the output folder ("/" between components) with the colour it holds.
    std::map<std::string, Rgb> written() const {
        std::map<std::string, Rgb> files;
        for (const auto& entry : fs::recursive_directory_iterator(out_dir)) {
            // Folders are passed over, so an empty one left in the output would not show in the
            // map.
            if (!entry.is_regular_file()) continue;
            std::string name;
            // Joined by hand with "/" so that one expected text serves every system: c, then c/d,
            // then c/d/x.png.
            for (const fs::path& component : entry.path().lexically_relative(out_dir)) {
                name.append(name.empty() ? "" : "/").append(path_to_utf8(component));
            }
            // Any pixel of the 2 by 2 image would do, as it is solid.
            files[name] = read_image_file(entry.path()).rgba.rgb_at(1, 1);
        }
        return files;
    }

    static void write(const fs::path& file, const std::string& bytes) { testing::write_file(file, bytes); }
    static RgbaImage solid(Rgb colour) { return testing::solid_rgba(2, 2, {colour.r, colour.g, colour.b}); }

    // The five colours must stay different from one another, or a swapped output would go
    // unnoticed.
    static constexpr Rgb TOP{200, 0, 0};
    static constexpr Rgb IN_A{0, 200, 0};
    static constexpr Rgb IN_B{0, 0, 200};
    static constexpr Rgb IN_C_D{200, 200, 0};
    static constexpr Rgb DIRECT{0, 200, 200};

    // Must be declared before out_dir, which is built from it: members are initialised in the
    // order of declaration.
    testing::TempDir dir;
    const fs::path out_dir = dir / "out";
    const Processor processor{std::nullopt};
};

TEST_F(KeptFoldersTest, WithoutTheOptionAllGoFlatAndTheLogNamesEachSourceWithinItsFolder) {
    const CollectedRecords result = run(false);

    // Names are given in list order: the first file takes x.png and the others count up from (2).
    // The left side is the path within the added folder, so the last two lines both read x.png
    // although their sources differ.
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "[1/5] 完成：" + system_spelling("a/x.png") + " -> x.png",
                                "[2/5] 完成：" + system_spelling("b/x.png") + " -> x (2).png",
                                "[3/5] 完成：" + system_spelling("c/d/x.tif") + " -> x (3).png",
                                "[4/5] 完成：x.png -> x (4).png",
                                "[5/5] 完成：x.png -> x (5).png",
                            }));
    EXPECT_EQ(result.current, (std::vector<std::string>{"1/5 " + system_spelling("a/x.png"),
                                                        "2/5 " + system_spelling("b/x.png"),
                                                        "3/5 " + system_spelling("c/d/x.tif"), "4/5 x.png", "5/5 x.png"}));
    // The plain name belongs to a/x.png, not to the file at the top of the tree, because the
    // subfolders come first.
    EXPECT_EQ(written(), (std::map<std::string, Rgb>{{"x.png", IN_A},
                                                     {"x (2).png", IN_B},
                                                     {"x (3).png", IN_C_D},
                                                     {"x (4).png", TOP},
                                                     {"x (5).png", DIRECT}}));
}

TEST_F(KeptFoldersTest, WithTheOptionTheTreeIsMirroredAndDirectFilesGoToTheTop) {
    const CollectedRecords result = run(true);

    // Names now clash only within one folder. a, b and c/d each hold a single file, while the
    // direct file meets the tree's own x.png at the top and becomes x (2).png.
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "[1/5] 完成：" + system_spelling("a/x.png") + " -> " + system_spelling("a/x.png"),
                                "[2/5] 完成：" + system_spelling("b/x.png") + " -> " + system_spelling("b/x.png"),
                                "[3/5] 完成：" + system_spelling("c/d/x.tif") + " -> " + system_spelling("c/d/x.png"),
                                "[4/5] 完成：x.png -> x.png",
                                "[5/5] 完成：x.png -> x (2).png",
                            }));
    EXPECT_EQ(written(), (std::map<std::string, Rgb>{{"a/x.png", IN_A},
                                                     {"b/x.png", IN_B},
                                                     {"c/d/x.png", IN_C_D},
                                                     {"x.png", TOP},
                                                     {"x (2).png", DIRECT}}));
    // Stops the test here if records are missing, since log[2], the third file's record, is read
    // next.
    ASSERT_EQ(result.log.size(), 5u);
    EXPECT_EQ(result.log[2].written, out_dir / "c" / "d" / "x.png") << "the done record points at the file itself";
    EXPECT_EQ(result.done.at(0).ok, 5);
}

// A file where a kept folder should be is left alone: only the files bound for that folder fail,
// saying which folder could not be made.
TEST_F(KeptFoldersTest, ASubfolderThatCannotBeMadeFailsOnlyItsFiles) {
    // A regular file named b keeps a folder of that name from being made.
    testing::write_file(out_dir / "b", "in the way");
    const CollectedRecords result = run(true);

    ASSERT_EQ(result.lines.size(), 5u);
    const std::string failed = "[2/5] 失败：" + system_spelling("b/x.png") + " | 无法创建输出子文件夹：" +
                               path_to_utf8(out_dir / "b") + ": ";
    // rfind from position 0 tests for a prefix only. The rest of the line is the system's own
    // reason, whose wording varies.
    EXPECT_EQ(result.lines[1].rfind(failed, 0), 0u) << result.lines[1];
    EXPECT_GT(result.lines[1].size(), failed.size()) << "the system's reason follows";
    EXPECT_EQ(result.done.at(0).ok, 4);
    EXPECT_EQ(result.done.at(0).failed, 1);
    // The obstacle must be neither overwritten nor removed.
    EXPECT_EQ(testing::read_file_bytes(out_dir / "b"), "in the way");
    EXPECT_EQ(read_image_file(out_dir / "c/d/x.png").rgba.rgb_at(1, 1), IN_C_D) << "the run went on";
}

// Shards writing into one folder name every file as the whole run does, folders kept.
TEST_F(KeptFoldersTest, ShardsKeepTheFoldersUnderTheNamesOfTheWholeRun) {
    ProcessOptions options;
    options.mode = Mode::keep_alpha;
    options.keep_folders = true;
    // Both shards must get the same ordered list, since each picks its share from it by position.
    const std::vector<SourceFile> ordered = sharing_order(gathered());
    std::vector<std::vector<std::string>> lines;
    for (size_t index = 0; index < 2; ++index) {
        CollectedRecords collected;
        // Of two shards, index 0 takes the first, third and fifth file and index 1 the second and
        // fourth. They run one after the other into the same folder.
        run_batch_shard(engine_steps(processor), ordered, {index, 2}, out_dir, options, std::ref(collected));
        lines.push_back(collected.lines);
    }

    // Shard 0 writes x (2).png before any x.png exists at the top, so the number comes from the
    // whole list and not from what is on disk. The counters, by contrast, cover only the shard's
    // own 3 or 2 files.
    EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{
                         {"[1/3] 完成：" + system_spelling("a/x.png") + " -> " + system_spelling("a/x.png"),
                          "[2/3] 完成：" + system_spelling("c/d/x.tif") + " -> " + system_spelling("c/d/x.png"),
                          "[3/3] 完成：x.png -> x (2).png"},
                         {"[1/2] 完成：" + system_spelling("b/x.png") + " -> " + system_spelling("b/x.png"),
                          "[2/2] 完成：x.png -> x.png"},
                     }));
    // The same names and colours as from the single run with folders kept.
    EXPECT_EQ(written(), (std::map<std::string, Rgb>{{"a/x.png", IN_A},
                                                     {"b/x.png", IN_B},
                                                     {"c/d/x.png", IN_C_D},
                                                     {"x.png", TOP},
                                                     {"x (2).png", DIRECT}}));
}

}  // namespace
}  // namespace vitrell::batch
