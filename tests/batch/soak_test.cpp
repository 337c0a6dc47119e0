// One long batch through the run loop with the real engine: memory after the first hundred files and at
// the end must stay within 10% (a leak per file would grow it steadily); the sanitized build runs the
// same loop under LeakSanitizer. VITRELL_SOAK_FILES sets the batch size (300 by default; 2000 for the
// full soak, run by hand).

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "batch/run_batch.hpp"
#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::batch {
namespace {

namespace fs = std::filesystem;

constexpr size_t FIRST_FILES = 100;

size_t soak_file_count() {
    const char* chosen = std::getenv("VITRELL_SOAK_FILES");
    const long count = chosen != nullptr ? std::strtol(chosen, nullptr, 10) : 0;
    return count > static_cast<long>(FIRST_FILES) ? static_cast<size_t>(count) : 300;
}

#ifdef _WIN32
size_t resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}
#else
size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    size_t total_pages = 0;
    size_t resident_pages = 0;
    statm >> total_pages >> resident_pages;
    return resident_pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
#endif

// Small images of every format, some with transparency, so that every reader and both matte paths run.
std::vector<std::string> sample_files() {
    const RgbaImage photo = testing::pattern_rgba(48, 36);
    return {
        testing::make_png(testing::pattern_rgba(40, 30, true)),
        testing::make_jpeg(photo, 85),
        testing::make_webp(photo, false),
        testing::make_tiff(testing::pattern_rgba(32, 32, true)),
        testing::make_bmp({.width = 3, .height = 2, .bits = 24,
                           .pixels = testing::pack_bmp_rows(3, 24, {0xFFFFFF, 0xFF0000, 0xFFFFFF, 1, 2, 3})}),
        "not an image at all",
    };
}

TEST(Soak, ALongBatchKeepsItsMemoryFlat) {
    testing::TempDir dir;
    const std::vector<std::string> samples = sample_files();
    const char* suffixes[] = {".png", ".jpg", ".webp", ".tif", ".bmp", ".png"};
    std::vector<fs::path> files;
    for (size_t i = 0; i < soak_file_count(); ++i) {
        const size_t kind = i % samples.size();
        files.push_back(dir / ("in/" + std::to_string(i) + suffixes[kind]));
        testing::write_file(files.back(), samples[kind]);
    }
    const Processor processor(std::nullopt);
    fs::create_directory(dir / "out");
    size_t finished = 0;
    size_t after_first_files = 0;
    DoneRecord done;
    run_batch(processor, files_added_directly(files), dir / "out", ProcessOptions{}, [&](BatchRecord record) {
        if (std::holds_alternative<ProgressRecord>(record) && ++finished == FIRST_FILES) {
            after_first_files = resident_bytes();
        }
        if (auto* last = std::get_if<DoneRecord>(&record)) done = *last;
    });
    const size_t at_end = resident_bytes();

    const int failing = static_cast<int>(files.size() / samples.size());  // the last sample of each round
    EXPECT_EQ(done.failed, failing);
    EXPECT_EQ(done.ok, static_cast<int>(files.size()) - failing);
    std::cout << "soak: " << files.size() << " files, resident " << after_first_files / 1024 << " KiB after "
              << FIRST_FILES << ", " << at_end / 1024 << " KiB at the end\n";
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer holds freed memory back on purpose; LeakSanitizer judges this build instead.
#else
    EXPECT_LE(at_end, after_first_files + after_first_files / 10);
#endif
}

}  // namespace
}  // namespace vitrell::batch
