// vitrell-cli killed while it writes a large output: the earlier file under the final name is left
// exactly as it was, and the only other thing the kill may leave is the writer's hidden temporary
// (".<name>.<token>.tmp"), never a partial file under a final name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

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

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_hidden_temporary(const std::string& name, const std::string& final_name) {
    return name.starts_with("." + final_name + ".") && name.ends_with(".tmp");
}

class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : handle_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        if (handle_ < 0 || inotify_add_watch(handle_, folder.c_str(), IN_CREATE) < 0) {
            throw std::runtime_error("cannot watch " + folder.string());
        }
    }
    ~FolderWatch() { ::close(handle_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Waits until an entry whose name satisfies `wanted` is created; false after `seconds`.
    template <typename Predicate>
    bool wait_for(Predicate wanted, int seconds) const {
        alignas(inotify_event) char buffer[4096];
        for (int waited_ms = 0; waited_ms < seconds * 1000; waited_ms += 100) {
            pollfd watched{handle_, POLLIN, 0};
            if (::poll(&watched, 1, 100) <= 0) continue;
            const ssize_t length = ::read(handle_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && wanted(std::string(event->name))) return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int handle_;
};

pid_t start_cli(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> all{VITRELL_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, VITRELL_CLI_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

TEST(InterruptedWrite, AKillDuringTheWriteKeepsTheEarlierOutputWhole) {
    TempDir dir;
    testing::write_file(dir / "big.bmp", noise_bmp());
    for (const auto& [format, final_name] : {std::pair{"PNG", "big.png"}, {"TIFF", "big.tif"}}) {
        SCOPED_TRACE(format);
        const fs::path out = dir / (std::string("out ") + format);
        testing::write_file(out / final_name, testing::make_png(testing::pattern_rgba(5, 5)));
        const std::string earlier = read_bytes(out / final_name);

        const FolderWatch watch(out);
        const pid_t cli = start_cli({"--mode", "keep", "--format", format, "--output", out.string(), (dir / "big.bmp").string()});
        ASSERT_GT(cli, 0);
        const bool writing = watch.wait_for([&](const std::string& name) { return is_hidden_temporary(name, final_name); }, 120);
        ::kill(cli, SIGKILL);
        int status = 0;
        ::waitpid(cli, &status, 0);
        ASSERT_TRUE(writing) << "no temporary file appeared while the output was written";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended before the kill";

        EXPECT_EQ(read_bytes(out / final_name), earlier);
        for (const auto& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == final_name || is_hidden_temporary(name, final_name)) << name;
        }
    }
}

}  // namespace
}  // namespace vitrell
