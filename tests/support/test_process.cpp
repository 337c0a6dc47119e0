/*
 * Starts a program with its streams redirected to files, then polls, waits for or kills it, once
 * for Windows and once for POSIX. running and wait learn of the end, and ended_ and status_ keep
 * the result so that later calls need not ask the system again. The destructor kills and then
 * waits, so no child outlives its object.
 */
#include "support/test_process.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/command_line.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// Hands the test's own environment to the child; POSIX leaves this declaration to the program.
extern char** environ;
#endif

namespace vitrell::testing {

namespace fs = std::filesystem;

#ifdef _WIN32

namespace {

// The exit code that kill gives a process, by which wait recognises it and returns -1.
constexpr UINT KILLED = 0xDEAD;

HANDLE inheritable_file(const fs::path& file, bool for_reading = false) {
    // TRUE makes the handle inheritable, without which the child could not use it. FILE_SHARE_READ
    // lets others read the output while the child is still writing.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = CreateFileW(file.c_str(), for_reading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                for_reading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::system_error(GetLastError(), std::system_category(), "CreateFileW");
    return handle;
}

}  // namespace

TestProcess::TestProcess(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& work_dir,
                         const fs::path& output_file, const fs::path& error_file, const fs::path& input_file) {
    HANDLE output = inheritable_file(output_file);
    HANDLE error = inheritable_file(error_file);
    HANDLE input = input_file.empty() ? nullptr : inheritable_file(input_file, true);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input != nullptr ? input : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write to its command line, so it gets a mutable buffer.
    std::wstring line = platform::windows_command_line(program, arguments);
    const BOOL ok = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   work_dir.c_str(), &startup, &started);
    // Read before the CloseHandle calls, which could replace the error.
    const DWORD failure = GetLastError();
    CloseHandle(output);
    CloseHandle(error);
    if (input != nullptr) CloseHandle(input);
    if (!ok) throw std::system_error(failure, std::system_category(), "CreateProcessW");
    CloseHandle(started.hThread);
    process_ = started.hProcess;
}

TestProcess::~TestProcess() {
    kill();
    wait();
    CloseHandle(process_);
}

// A timeout of 0 makes this a poll that returns at once.
bool TestProcess::running() { return !ended_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

int TestProcess::wait() {
    if (!ended_) {
        WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process_, &code);
        status_ = code == KILLED ? -1 : static_cast<int>(code);
        ended_ = true;
    }
    return status_;
}

void TestProcess::kill() {
    if (running()) TerminateProcess(process_, KILLED);
}

#else

TestProcess::TestProcess(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& work_dir,
                         const fs::path& output_file, const fs::path& error_file, const fs::path& input_file) {
    // The child carries out these actions in the order they are added. The files are opened before
    // the folder change, so relative file names start from the test's folder and not from
    // work_dir.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input_file.empty()) posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must be complete by now: growing it could move
    // them.
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number and need not set errno.
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), "posix_spawn");
}

TestProcess::~TestProcess() {
    kill();
    wait();
}

bool TestProcess::running() {
    if (ended_) return false;
    int status = 0;
    // waitpid gives 0 while the child runs. Once it gives the pid, the child is reaped and its
    // status cannot be fetched again, so it must be stored here for wait.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int TestProcess::wait() {
    if (!ended_) {
        int status = 0;
        waitpid(pid_, &status, 0);
        // An exit with 3 gives 3; an end by a signal gives -1.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ended_ = true;
    }
    return status_;
}

void TestProcess::kill() {
    // An unreaped child keeps its pid, so after running() returns true the signal cannot hit an
    // unrelated process. After the end this does nothing.
    if (running()) ::kill(pid_, SIGKILL);
}

void TestProcess::interrupt() { send_signal(SIGINT); }

void TestProcess::send_signal(int signal_number) {
    if (running()) ::kill(pid_, signal_number);
}

#endif

}  // namespace vitrell::testing
