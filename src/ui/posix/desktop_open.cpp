#include "ui/desktop_open.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace vitrell::ui {

namespace {

#ifdef __APPLE__
constexpr const char* DESKTOP_OPENER = "open";
#else
constexpr const char* DESKTOP_OPENER = "xdg-open";
#endif

// Starts `program` (looked up on PATH) with one argument and leaves it running. A detached
// thread waits for it, so no zombie is left and no SIGCHLD handler is needed.
void start_detached(const char* program, const std::string& argument) {
    std::string program_word(program);
    std::string argument_word(argument);
    char* argv[] = {program_word.data(), argument_word.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (error != 0) throw std::system_error(error, std::generic_category(), program);
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

}  // namespace

void open_with_desktop(const std::filesystem::path& target) {
    start_detached(DESKTOP_OPENER, target.native());
}

}  // namespace vitrell::ui
