// A run over a folder of hostile files with the real engine: each bad file gets its own failure line
// with a reason that says what went wrong, and the run carries on to the end.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <string>
#include <vector>

#include "batch/gather.hpp"
#include "batch/run_batch.hpp"
#include "engine/codecs/image_readers.hpp"
#include "platform/atomic_file.hpp"
#include "platform/utf8_path.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

struct Outcome {
    std::vector<std::string> lines;
    std::vector<LogRecord> warnings;
    DoneRecord done;
};

Outcome run_with_engine(const std::vector<SourceFile>& files, const fs::path& out_dir) {
    const Processor processor(std::nullopt);
    Outcome outcome;
    run_batch(processor, files, out_dir, ProcessOptions{}, [&](BatchRecord record) {
        // Notes on written results (a pattern has no backdrop) are not what this run is about.
        if (auto* log = std::get_if<LogRecord>(&record); log && log->kind != LogKind::note) outcome.lines.push_back(log->text);
        if (auto* log = std::get_if<LogRecord>(&record); log && log->warning) outcome.warnings.push_back(*log);
        if (auto* done = std::get_if<DoneRecord>(&record)) outcome.done = *done;
    });
    return outcome;
}

TEST(HostileBatch, EveryBadFileFailsWithItsReasonAndTheRunGoesOn) {
    TempDir dir;
    const fs::path in = dir / "in";
    const std::string png = testing::make_png(testing::pattern_rgba(6, 4));
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;  // empty: the file succeeds
    } files[] = {
        {"a first good.png", png, ""},
        {"b empty.png", "", "无法识别的图像格式：b empty.png"},
        {"c garbage.webp", std::string("RIFF\x10\0\0\0WEBPxxxxxxxxxxxxxxxxxxxx", 32), "WebP"},
        {"d huge.png", testing::with_png_size(png, 100000, 100000), "图像尺寸过大：100000x100000"},
        // Within the size limit, but a few bytes of data cannot fill an eighth of it.
        {"d2 claims more than it holds.png", testing::with_png_size(png, 8000, 8000),
         "PNG 数据不完整：文件中的数据不足以填满所声明的 8000x8000 图像的八分之一"},
        {"e listed then deleted.png", png, "No such file or directory"},
        {"f listed then deleted.tif", png, "该 TIFF 无法直接读取，且未找到 ImageMagick。"},
        {"g output is a folder.png", png, testing::is_a_folder_text()},
        {"h last good.bmp", testing::make_bmp({.width = 2, .height = 1, .bits = 24,
                                               .pixels = testing::pack_bmp_rows(2, 24, {0xFF0000, 0x00FF00})}),
         ""},
    };
    for (const auto& file : files) write_file(in / file.name, file.bytes);
    const std::vector<fs::path> inputs{in};
    const std::vector<SourceFile> listed = gather_image_files(inputs).files;
    ASSERT_EQ(listed.size(), std::size(files));
    fs::remove(in / "e listed then deleted.png");
    fs::remove(in / "f listed then deleted.tif");
    fs::create_directories(dir / "out/g output is a folder.png");

    const Outcome outcome = run_with_engine(listed, dir / "out");
    ASSERT_EQ(outcome.lines.size(), std::size(files));
    int expected_failures = 0;
    for (size_t i = 0; i < std::size(files); ++i) {
        const std::string prefix = "[" + std::to_string(i + 1) + "/" + std::to_string(std::size(files)) + "] ";
        const std::string& line = outcome.lines[i];
        if (files[i].reason.empty()) {
            EXPECT_EQ(line.rfind(prefix + "完成：" + files[i].name, 0), 0u) << line;
            continue;
        }
        ++expected_failures;
        EXPECT_EQ(line.rfind(prefix + "失败：" + files[i].name + " | ", 0), 0u) << line;
        EXPECT_NE(line.find(files[i].reason), std::string::npos) << line;
    }
    EXPECT_EQ(outcome.done.failed, expected_failures);
    EXPECT_EQ(outcome.done.ok, static_cast<int>(std::size(files)) - expected_failures);
    EXPECT_EQ(read_image_file(dir / "out/a first good.png").rgba.width(), 6u);
    EXPECT_EQ(read_image_file(dir / "out/h last good.png").rgba.width(), 2u);
    EXPECT_TRUE(fs::is_directory(dir / "out/g output is a folder.png"));
    EXPECT_FALSE(fs::exists(dir / "out/d2 claims more than it holds.png"));
}

// Sources swapped after listing for something no reader can take: each fails at once (opening a
// pipe must not wait for a writer that never comes), and no TIFF of them goes to ImageMagick.
// A folder keeps the system's own word for it.
TEST(HostileBatch, SourcesSwappedForPipesOrFoldersFailAtOnceAsNoRegularFiles) {
#ifdef _WIN32
    GTEST_SKIP() << "named pipes of the file system are POSIX";
#else
    TempDir dir;
    const fs::path in = dir / "in";
    const std::string png = testing::make_png(testing::pattern_rgba(6, 4));
    const char* const names[] = {"a pipe.png", "b pipe.tif", "c folder.png", "d good.png"};
    for (const char* name : names) write_file(in / name, png);
    const std::vector<fs::path> inputs{in};
    const std::vector<SourceFile> listed = gather_image_files(inputs).files;
    ASSERT_EQ(listed.size(), std::size(names));
    for (const char* pipe : {"a pipe.png", "b pipe.tif"}) {
        fs::remove(in / pipe);
        ASSERT_EQ(::mkfifo((in / pipe).c_str(), 0600), 0);
    }
    fs::remove(in / "c folder.png");
    fs::create_directory(in / "c folder.png");
    fs::create_directory(dir / "out");

    const Outcome outcome = run_with_engine(listed, dir / "out");
    ASSERT_EQ(outcome.lines.size(), std::size(names));
    EXPECT_EQ(outcome.lines[0], "[1/4] 失败：a pipe.png | 不是普通文件：a pipe.png");
    EXPECT_EQ(outcome.lines[1], "[2/4] 失败：b pipe.tif | 不是普通文件：b pipe.tif");
    EXPECT_EQ(outcome.lines[2], "[3/4] 失败：c folder.png | " + path_to_utf8(listed[2].path) + ": " +
                                    testing::is_a_folder_text());
    EXPECT_EQ(outcome.lines[3].rfind("[4/4] 完成：d good.png", 0), 0u) << outcome.lines[3];
    EXPECT_EQ(outcome.done.failed, 3);
#endif
}

TEST(HostileBatch, ASourceCutShortIsWrittenAndCountedAsAWarning) {
    TempDir dir;
    std::string png = testing::make_png(testing::pattern_rgba(40, 30));
    write_file(dir / "in/whole.png", png);
    write_file(dir / "in/cut.png", png.substr(0, png.size() * 3 / 4));
    fs::create_directory(dir / "out");
    const std::vector<fs::path> inputs{dir / "in"};
    const Outcome outcome = run_with_engine(gather_image_files(inputs).files, dir / "out");
    EXPECT_EQ(outcome.done.ok, 2);
    EXPECT_EQ(outcome.done.warned, 1);
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0].source.filename(), "cut.png");
    EXPECT_NE(outcome.warnings[0].text.find("源文件数据不完整"), std::string::npos) << outcome.warnings[0].text;
    // A pattern has no backdrop to remove: one of the two results is marked for review as well.
    EXPECT_EQ(done_summary_line(outcome.done), "处理结束：共 2 个，成功 2 个，失败 0 个，有警告 1 个，需检查 1 个。");
    EXPECT_TRUE(fs::exists(dir / "out/cut.png"));
}

// Temporaries that killed runs left in the output folder are removed before the files and counted
// in the log; the temporary of a run still writing into the same folder (another shard) stays.
TEST(HostileBatch, TemporariesLeftByEndedRunsAreRemovedAndCounted) {
    TempDir dir;
    write_file(dir / "in/a.png", testing::make_png(testing::pattern_rgba(6, 4)));
    const fs::path out = dir / "out";
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const fs::path left = out / ".a.png.0123456789ab.tmp";
    write_file(left, "half an output");
    fs::last_write_time(left, hour_ago);
    AtomicFileWriter other_run(out / "b.png");
    other_run.write({reinterpret_cast<const uint8_t*>("half"), 4});
    std::vector<fs::path> writing;
    for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().starts_with(".b.png.")) writing.push_back(entry.path());
    }
    ASSERT_EQ(writing.size(), 1u);
    std::error_code ageing_refused;  // Windows may refuse to age a file open for writing; no matter
    fs::last_write_time(writing[0], hour_ago, ageing_refused);

    const std::vector<fs::path> inputs{dir / "in"};
    const Outcome outcome = run_with_engine(gather_image_files(inputs).files, out);
    ASSERT_EQ(outcome.lines.size(), 2u);
    EXPECT_EQ(outcome.lines[0], "已删除输出目录中以前中断的运行留下的 1 个临时文件。");
    EXPECT_EQ(outcome.lines[1].rfind("[1/1] 完成：a.png", 0), 0u) << outcome.lines[1];
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(writing[0]));
    EXPECT_EQ(outcome.done.ok, 1);
}

}  // namespace
}  // namespace vitrell::batch
