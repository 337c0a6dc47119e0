#include "ui/folder_opener.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "engine/system_failure.hpp"
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

extern char** environ;
#endif

namespace vitrell::ui {

#ifdef _WIN32

void open_in_file_manager(const std::filesystem::path& folder) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) <= 32) throw system_failure(folder, last_system_error());
}

#else

namespace {

#ifdef __APPLE__
constexpr const char* FILE_MANAGER_OPENER = "open";
#else
constexpr const char* FILE_MANAGER_OPENER = "xdg-open";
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

void open_in_file_manager(const std::filesystem::path& folder) {
    start_detached(FILE_MANAGER_OPENER, folder.native());
}

#endif

}  // namespace vitrell::ui
