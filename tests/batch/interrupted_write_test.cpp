// vitrell-cli killed while it writes a large output: the earlier file under the final name is left
// exactly as it was, and the only other thing the kill may leave is the writer's hidden temporary
// (".<name>.<token>.tmp", which file managers do not show), never a partial file under a final name.
// Interrupted with Ctrl+C instead, it ends the file in progress cleanly: nothing at all is left.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/utf8_path.hpp"
#include "support/cli_run.hpp"
#include "support/file_contents.hpp"
#include "support/fixtures.hpp"
#include "support/system_texts.hpp"
#include "support/temp_dir.hpp"
#include "support/test_process.hpp"

namespace vitrell {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr uint32_t SIDE = 3072;  // 36 MiB of noise: its PNG or TIFF takes a while to write

std::string noise_bmp() {
    std::string pixels(size_t{SIDE} * SIDE * 4, '\0');
    uint32_t state = 99;
    for (char& c : pixels) {
        state = state * 1664525 + 1013904223;
        c = static_cast<char>(state >> 24);
    }
    return testing::make_bmp({.width = SIDE, .height = static_cast<int32_t>(SIDE), .bits = 32, .pixels = std::move(pixels)});
}

bool is_hidden_temporary(const std::string& name, const std::string& final_name) {
    return name.starts_with("." + final_name + ".") && name.ends_with(".tmp");
}

// Waits until an entry of `folder` whose name satisfies `wanted` exists; false after `seconds`.
template <typename Predicate>
bool wait_for_entry(const fs::path& folder, Predicate wanted, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            if (wanted(entry.path().filename().string())) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(InterruptedWrite, AKillDuringTheWriteKeepsTheEarlierOutputWhole) {
    TempDir dir;
    testing::write_file(dir / "big.bmp", noise_bmp());
    for (const auto& [format, final_name] : {std::pair{"PNG", "big.png"}, {"TIFF", "big.tif"}}) {
        SCOPED_TRACE(format);
        const fs::path out = dir / (std::string("out ") + format);
        testing::write_file(out / final_name, testing::make_png(testing::pattern_rgba(5, 5)));
        const std::string earlier = testing::read_file_bytes(out / final_name);

        testing::TestProcess cli(testing::vitrell_cli_program(),
                                 {"--mode", "keep", "--format", format, "--output", path_to_utf8(out),
                                  path_to_utf8(dir / "big.bmp")},
                                 // Streams of its own: under Wine a killed program's handles may outlive
                                 // its end for a moment, and the next start must not meet them.
                                 dir.path(), dir / (std::string(format) + ".stdout"),
                                 dir / (std::string(format) + ".stderr"));
        const bool writing = wait_for_entry(out, [&](const std::string& name) { return is_hidden_temporary(name, final_name); }, 120);
        const bool killed_while_running = cli.running();
        cli.kill();
        ASSERT_TRUE(writing) << "no temporary file appeared while the output was written";
        ASSERT_TRUE(killed_while_running) << "the program ended before the kill";
        ASSERT_EQ(cli.wait(), -1);

        EXPECT_EQ(testing::read_file_bytes(out / final_name), earlier);
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == final_name || is_hidden_temporary(name, final_name)) << name;
            EXPECT_EQ(testing::hidden_from_file_managers(entry.path()), name != final_name) << name;
        }
    }
}

#ifndef _WIN32
// Windows delivers Ctrl+C only to processes sharing the sender's console, which a test cannot
// arrange reliably; the handler there is the console control handler, exercised by hand.
// A closed terminal (SIGHUP) and a polite kill (SIGTERM) stop the run the same way.
TEST(InterruptedWrite, CtrlCEndsTheFileInProgressWritingNothingAndExitsWithOne) {
    TempDir dir;
    testing::write_file(dir / "big.bmp", noise_bmp());
    for (const auto& [signal_number, name] : {std::pair{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / (std::string("out ") + name);
        const fs::path log_file = dir / (std::string(name) + ".stdout");
        testing::TestProcess cli(testing::vitrell_cli_program(),
                                 {"--format", "PNG", "--edges", "soft", "--output", path_to_utf8(out),
                                  path_to_utf8(dir / "big.bmp")},
                                 dir.path(), log_file, dir / (std::string(name) + ".stderr"));
        // The handler is in place once the run has said it starts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (testing::read_file_bytes_if_present(log_file).value_or("").find("开始处理。") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const bool interrupted_while_running = cli.running();
        cli.send_signal(signal_number);
        ASSERT_TRUE(interrupted_while_running) << "the program ended before the interrupt";
        EXPECT_EQ(cli.wait(), 1);
        EXPECT_TRUE(fs::is_empty(out)) << "neither the output nor a temporary is left";
        const std::string log = testing::read_file_bytes(log_file);
        // Stopped in the file, or (on a slow machine) before it began.
        EXPECT_TRUE(log.find("已停止：处理了 0 个，中途停止 1 个，其余 0 个未开始。") != std::string::npos ||
                    log.find("已停止：处理了 0 个，其余 1 个未开始。") != std::string::npos)
            << log;
        EXPECT_NE(log.find("处理结束：共 1 个，成功 0 个，失败 0 个。"), std::string::npos) << log;
        EXPECT_EQ(log.find("完成："), std::string::npos) << log;
    }
}

// Output to a reader that has gone (`vitrell-cli ... | head -1`) stops the run like Ctrl+C
// instead of killing it with a file half written.
TEST(InterruptedWrite, AClosedOutputPipeStopsTheRunCleanly) {
    TempDir dir;
    testing::write_file(dir / "big.bmp", noise_bmp());
    fs::copy_file(dir / "big.bmp", dir / "second.bmp");
    const fs::path pipe = dir / "log pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Not inherited: the program must be the pipe's only other end.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const fs::path out = dir / "out";
    testing::TestProcess cli(testing::vitrell_cli_program(),
                             {"--mode", "keep", "--output", path_to_utf8(out), path_to_utf8(dir / "big.bmp"),
                              path_to_utf8(dir / "second.bmp")},
                             dir.path(), pipe, dir / "stderr");
    std::string log;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (log.find("开始处理。") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char bytes[256];
        const ssize_t count = ::read(reader, bytes, sizeof bytes);
        if (count > 0) log.append(bytes, static_cast<size_t>(count));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(reader);
    EXPECT_NE(log.find("开始处理。"), std::string::npos);
    EXPECT_EQ(cli.wait(), 1) << "stopped, not killed by the signal";
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
    }
    EXPECT_FALSE(fs::exists(out / "second.png")) << "no file starts after the stop";
}
#endif

}  // namespace
}  // namespace vitrell
