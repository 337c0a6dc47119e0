#include "batch/run_batch.hpp"

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/image_readers.hpp"
#include "engine/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"
#include "support/system_texts.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

TEST(OutputPathFor, KeepsTheStemAndTakesTheFormatsExtension) {
    const struct {
        const char* source;
        const char* format;
        const char* output;
    } cases[] = {
        {"/in/photo.final.jpg", "PNG", "/out/photo.final.png"},
        {"/in/scan.TIFF", "TIFF", "/out/scan.tif"},
        {"/in/图 片.webp", "PNG", "/out/图 片.png"},
        {"/in/..png", "PNG", "/out/..png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(output_path_for(path_from_utf8(c.source), "/out", c.format), path_from_utf8(c.output))
            << c.source;
    }
}

TEST(OutputPathFor, RefusesAFormatItHasNoExtensionFor) {
    for (const char* format : {"png", "JPEG", ""}) {
        try {
            (void)output_path_for("/in/a.png", "/out", format);
            ADD_FAILURE() << "accepted " << format;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "'" + std::string(format) + "'");
        }
    }
}

// Steps whose outcome each test chooses per source name; records what was saved where.
struct FakeEngine {
    std::map<std::string, std::function<void()>> fail_processing;
    std::map<std::string, std::function<void()>> fail_saving;
    std::vector<fs::path> saved;

    BatchSteps steps() {
        return {[this](const fs::path& source, const ProcessOptions&) {
                    if (auto it = fail_processing.find(path_to_utf8(source.filename()));
                        it != fail_processing.end()) {
                        it->second();
                    }
                    return RgbaImage(1, 1);
                },
                [this](const RgbaImage&, const fs::path& destination, std::string_view) {
                    if (auto it = fail_saving.find(path_to_utf8(destination.filename()));
                        it != fail_saving.end()) {
                        it->second();
                    }
                    saved.push_back(destination);
                }};
    }
};

struct Collected {
    std::vector<std::string> lines;
    std::vector<double> progress;
    std::vector<DoneRecord> done;
    std::vector<char> kinds;  // 'l', 'p', 'd' in arrival order
};

Collected run(const BatchSteps& steps, const std::vector<std::string>& files, const fs::path& out_dir,
              const ProcessOptions& options = {}) {
    Collected collected;
    run_batch(steps, files, out_dir, options, [&](BatchRecord record) {
        if (auto* log = std::get_if<LogRecord>(&record)) {
            collected.lines.push_back(log->text);
            collected.kinds.push_back('l');
        } else if (auto* progress = std::get_if<ProgressRecord>(&record)) {
            collected.progress.push_back(progress->percent);
            collected.kinds.push_back('p');
        } else {
            collected.done.push_back(std::get<DoneRecord>(record));
            collected.kinds.push_back('d');
        }
    });
    return collected;
}

TEST(RunBatch, ReportsEachFileThenProgressAndGoesOnAfterAFailure) {
    FakeEngine engine;
    engine.fail_processing["b.jpg"] = [] { throw std::runtime_error("图片已损坏"); };
    const Collected result =
        run(engine.steps(), {"/in/a.png", "/in/b.jpg", "/in/c.tif"}, path_from_utf8("/out/透明输出"));

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/3] 完成：a.png -> a.png",
                                                      "[2/3] 失败：b.jpg | 图片已损坏",
                                                      "[3/3] 完成：c.tif -> c.png"}));
    ASSERT_EQ(result.progress.size(), 3u);
    EXPECT_NEAR(result.progress[0], 33.333, 0.01);
    EXPECT_NEAR(result.progress[1], 66.667, 0.01);
    EXPECT_DOUBLE_EQ(result.progress[2], 100.0);
    EXPECT_EQ(result.kinds, (std::vector<char>{'l', 'p', 'l', 'p', 'l', 'p', 'd'}));
    ASSERT_EQ(result.done.size(), 1u);
    EXPECT_EQ(result.done[0].ok, 2);
    EXPECT_EQ(result.done[0].failed, 1);
    EXPECT_EQ(result.done[0].total, 3);
    EXPECT_EQ(result.done[0].out_dir, testing::system_spelling("/out/透明输出"));
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{path_from_utf8("/out/透明输出/a.png").make_preferred(),
                                                   path_from_utf8("/out/透明输出/c.png").make_preferred()}));
}

TEST(RunBatch, CatchesAFailureAtEveryStepWithItsOwnReason) {
    FakeEngine engine;
    engine.fail_processing["big.png"] = [] { throw std::bad_alloc(); };
    engine.fail_processing["odd.png"] = [] { throw 42; };
    engine.fail_saving["full.png"] = [] { throw std::runtime_error("No space left on device"); };
    const Collected result = run(engine.steps(), {"/in/big.png", "/in/odd.png", "/in/full.png"}, "/out");

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/3] 失败：big.png | 内存不足，无法处理该图片",
                                                      "[2/3] 失败：odd.png | 未知错误",
                                                      "[3/3] 失败：full.png | No space left on device"}));
    EXPECT_EQ(result.done.at(0).failed, 3);
    EXPECT_EQ(result.done.at(0).ok, 0);
}

TEST(RunBatch, AnUnknownFormatFailsEveryFileAfterProcessingIt) {
    FakeEngine engine;
    ProcessOptions options;
    options.output_format = "png";
    const Collected result = run(engine.steps(), {"/in/a.png", "/in/b.png"}, "/out", options);

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/2] 失败：a.png | 'png'",
                                                      "[2/2] 失败：b.png | 'png'"}));
    EXPECT_TRUE(engine.saved.empty());
}

TEST(RunBatch, SourcesWithTheSameStemBothSucceedIntoOneName) {
    FakeEngine engine;
    const Collected result = run(engine.steps(), {"/in/a.png", "/in/sub/a.jpg"}, "/out");

    EXPECT_EQ(result.lines, (std::vector<std::string>{"[1/2] 完成：a.png -> a.png",
                                                      "[2/2] 完成：a.jpg -> a.png"}));
    EXPECT_EQ(engine.saved, (std::vector<fs::path>{"/out/a.png", "/out/a.png"}));
    EXPECT_EQ(result.done.at(0).ok, 2);
}

TEST(RunBatch, AnEmptyRunStillEndsWithItsTally) {
    FakeEngine engine;
    const Collected result = run(engine.steps(), {}, "/out");
    EXPECT_EQ(result.kinds, (std::vector<char>{'d'}));
    EXPECT_EQ(result.done.at(0).total, 0);
}

}  // namespace
}  // namespace vitrell::batch

namespace vitrell::batch {
namespace {

TEST(RunBatchWithTheEngine, TheLaterOfTwoSourcesWithOneStemReplacesTheEarlier) {
    testing::TempDir dir;
    testing::write_file(dir / "a.png", testing::make_png(testing::solid_rgba(3, 2, {255, 0, 0})));
    testing::write_file(dir / "a.tif", testing::make_tiff(testing::solid_rgba(3, 2, {0, 0, 255})));
    const TransparentProcessor processor(std::nullopt);
    ProcessOptions options;
    options.mode = MODE_KEEP_ALPHA;
    std::vector<std::string> lines;
    run_batch(processor, testing::path_texts({dir / "a.png", dir / "a.tif", dir / "gone.png"}), dir / "out", options,
              [&](BatchRecord record) {
                  if (auto* log = std::get_if<LogRecord>(&record)) lines.push_back(log->text);
              });

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[1/3] 完成：a.png -> a.png");
    EXPECT_EQ(lines[1], "[2/3] 完成：a.tif -> a.png");
    EXPECT_EQ(lines[2].rfind("[3/3] 失败：gone.png | ", 0), 0u) << lines[2];
    EXPECT_GT(lines[2].size(), std::string("[3/3] 失败：gone.png | ").size()) << "a reason is given";
    EXPECT_EQ(read_image_file(dir / "out/a.png").rgba.rgb_at(2, 1), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace vitrell::batch
