/*
 * Runs another program to completion under a time limit and gathers its exit status, standard
 * output and standard error as text. The Windows and POSIX halves each define their own ownership
 * wrappers and their own run_child_process with the same signature. Both follow one order: create
 * two pipes, start the child with an empty standard input, close the parent's copies of the write
 * ends, read both pipes at once, then collect the status. Closing the write ends before relying on
 * end of file is essential, since a pipe reports its end only when no writer is left. A single
 * deadline, fixed on entry, covers reading and waiting together.
 */
#include "engine/child_process.hpp"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/system_failure.hpp"
#include "engine/utf8_path.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cwctype>
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "text/utf8.hpp"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the child runs with
// this process's environment.
extern char** environ;
#endif

namespace vitrell {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Rounds up, so 0.3 ms left gives 1 and zero means the deadline has really come. Rounding down
// would make drain_until_closed give up early. A deadline already past is clamped to zero rather
// than returned as negative.
std::chrono::milliseconds time_left(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

#ifdef _WIN32

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    // Taking the parameter by value lets it carry the old handle away after the swap and close it
    // on destruction.
    UniqueHandle& operator=(UniqueHandle other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~UniqueHandle() { reset(); }
    HANDLE get() const { return handle_; }
    // For API calls that store a handle through a pointer. Use it only on an empty object, because
    // a handle already held would be overwritten without being closed.
    HANDLE* out() { return &handle_; }
    void reset() {
        // Both empty markers are checked because the Windows calls differ: CreateFileW reports
        // failure as INVALID_HANDLE_VALUE, CreateJobObjectW as null.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

std::wstring wide_from_utf8(std::string_view text) {
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures, the second converts. Passing the byte count instead of -1
    // keeps a terminating zero out of the result.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Console programs write in the system's ANSI code page.
std::string utf8_from_code_page(const std::string& bytes) {
    if (bytes.empty()) return {};
    // Windows has no direct conversion between two code pages, so the bytes go through UTF-16,
    // with a measuring call before each conversion.
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), wide_length);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, text.data(), length, nullptr, nullptr);
    return text;
}

// Quoting that the C runtime's command-line parser undoes exactly: backslashes are literal except
// before a quote, where they and the quote are escaped.
void append_quoted_argument(std::wstring& line, std::wstring_view argument) {
    // An empty argument must go on to be quoted: written bare it would vanish from the line and
    // shift the arguments after it.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // Each round takes one run of backslashes, possibly empty, and the character after it. The
    // loop has no condition of its own because the end of the argument can only be judged after
    // the run has been counted.
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // A run of n backslashes before a quote becomes 2n+1: n literal ones, and one that
            // escapes the quote. With one backslash, a\"b is written as "a\\\"b".
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

}  // namespace

// Joins the program and its arguments into the single string CreateProcessW takes. The program
// x.exe with the arguments "a b" and an empty one gives "x.exe" "a b" "".
std::wstring windows_command_line(const fs::path& program, const std::vector<std::string>& arguments) {
    // The program name is parsed by other rules (no escapes), and a Windows path holds no quote.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted_argument(line, wide_from_utf8(argument));
    }
    return line;
}

namespace {

// A batch file gets its arguments through cmd.exe, whose parsing no quoting can make safe for file
// names that hold "%" or "&".
bool is_batch_file(const fs::path& program) {
    std::wstring extension = program.extension().wstring();
    // Windows file names ignore case, so .BAT and .Cmd have to match as well.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return extension == L".bat" || extension == L".cmd";
}

// Blocks until ReadFile fails, which happens once the last write end is closed. It therefore needs
// a thread per pipe, and the parent must have closed its own write ends.
void read_until_closed(HANDLE pipe, std::string& bytes) {
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) bytes.append(buffer, count);
}

void make_pipe(UniqueHandle& read_end, UniqueHandle& write_end, SECURITY_ATTRIBUTES& inheritable) {
    // The security attributes make both ends inheritable; the flag is then taken off the read end,
    // which belongs to the parent alone.
    if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0) ||
        !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
        throw system_failure("pipe", last_system_error());
    }
}

#else

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~UniqueFd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        // -1 marks the empty state because 0 is a valid descriptor. drain_until_closed also relies
        // on it to recognise a finished pipe.
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

Pipe make_pipe() {
    int ends[2];
    // Close-on-exec keeps the original descriptors out of the child. The copies that dup2 makes on
    // its standard streams do not carry the flag, so they survive the exec.
    if (::pipe2(ends, O_CLOEXEC) != 0) throw system_failure("pipe", last_system_error());
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

class SpawnSetup {
public:
    SpawnSetup(int output_fd, int error_fd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        // The child reads end of file at once instead of sharing, or waiting on, the host's
        // standard input.
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, error_fd, STDERR_FILENO);
        // Its own process group, so that a kill at the time limit also reaches what it started;
        // an unblocked signal mask and default SIGPIPE, whatever the host process set.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        // Zero makes the child's group id equal to its own pid, which is what lets kill_and_reap
        // address the group as -pid_.
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        // The attributes set above take effect only if their flags are named here.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Follows the shell's convention for signals: exit code 3 stays 3, while a child ended by SIGKILL
// (9) gives 128 + 9 = 137.
int decoded_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Owns a started child until it has been reaped; a child still running when its owner leaves
// (time limit, or a failure while reading) is killed with its process group first.
class RunningChild {
public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() {
        if (!reaped_) kill_and_reap();
    }

    // The exit status once the child has ended, polling until the deadline.
    std::optional<int> wait_until(Clock::time_point deadline) {
        // The pause doubles from 1 ms up to 50 ms (1, 2, 4, 8, 16, 32, 50), so a short wait ends
        // promptly and a long one costs little processor time.
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            int status = 0;
            const pid_t result = ::waitpid(pid_, &status, WNOHANG);
            if (result == pid_) {
                reaped_ = true;
                return decoded_status(status);
            }
            if (result < 0 && errno != EINTR) {
                reaped_ = true;  // nothing left to reap (someone else did)
                return -1;
            }
            // Tested after waitpid, so a child that has already ended yields its status even when
            // the deadline has passed.
            if (Clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::min(pause, time_left(deadline)));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }

    // Must not run once the child is reaped, as the system may then reuse the pid. The waitpid
    // below blocks until the kill has taken effect, and repeats after a signal so that no zombie
    // stays behind.
    void kill_and_reap() {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

private:
    pid_t pid_;
    bool reaped_ = false;
};

// Reads both pipes as data arrives until both are closed; false when the deadline came first.
bool drain_until_closed(UniqueFd& output, UniqueFd& error, std::string& output_bytes, std::string& error_bytes,
                        Clock::time_point deadline) {
    char buffer[65536];
    // Both pipes are served in one loop because a child that fills one pipe blocks until it is
    // read; reading them one after the other could leave both sides waiting.
    for (;;) {
        // poll skips negative descriptors, so a pipe that is already closed can keep its slot.
        pollfd watched[2] = {{output.get(), POLLIN, 0}, {error.get(), POLLIN, 0}};
        if (watched[0].fd < 0 && watched[1].fd < 0) return true;
        const std::chrono::milliseconds left = time_left(deadline);
        // Checked on each round, so a child that never stops writing is still held to the limit.
        if (left.count() == 0) return false;
        // The cap keeps the value within int. A longer limit is simply waited out in several
        // rounds of at most 60 seconds.
        const int ready = ::poll(watched, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw system_failure("poll", last_system_error());
        }
        UniqueFd* ends[2] = {&output, &error};
        std::string* sinks[2] = {&output_bytes, &error_bytes};
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just POLLIN: a hang-up may arrive alone, and the read that
            // follows is what turns it into end of file.
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
                ends[i]->reset();
            }
        }
    }
}

#endif

}  // namespace

#ifdef _WIN32

ChildOutcome run_child_process(const fs::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time_limit) {
    const Clock::time_point deadline = Clock::now() + time_limit;
    if (is_batch_file(program)) {
        throw std::runtime_error(path_to_utf8(program) + ": 批处理文件无法安全地接收文件名参数，未运行");
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle output_read, output_write, error_read, error_write;
    make_pipe(output_read, output_write, inheritable);
    make_pipe(error_read, error_write, inheritable);
    UniqueHandle empty_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                         OPEN_EXISTING, 0, nullptr));
    if (empty_input.get() == INVALID_HANDLE_VALUE) throw system_failure("NUL", last_system_error());

    // Only these three handles reach the child, not whatever else this process has open.
    HANDLE inherited[3] = {empty_input.get(), output_write.get(), error_write.get()};
    SIZE_T list_size = 0;
    // This call is expected to fail; it is made only to learn how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_buffer(list_size);
    auto* attribute_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_buffer.data());
    if (!InitializeProcThreadAttributeList(attribute_list, 1, 0, &list_size)) {
        throw system_failure(program, last_system_error());
    }
    // Declared after list_buffer and so destroyed before it, which keeps the list's memory valid
    // while the list is deleted.
    struct ListCleanup {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListCleanup() { DeleteProcThreadAttributeList(list); }
    } list_cleanup{attribute_list};
    // The list keeps a pointer to inherited rather than a copy, so that array must live until the
    // process has been created.
    if (!UpdateProcThreadAttribute(attribute_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        throw system_failure(program, last_system_error());
    }

    STARTUPINFOEXW startup{};
    // The size of the extended structure, which together with EXTENDED_STARTUPINFO_PRESENT makes
    // CreateProcessW read the attribute list.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = empty_input.get();
    startup.StartupInfo.hStdOutput = output_write.get();
    startup.StartupInfo.hStdError = error_write.get();
    startup.lpAttributeList = attribute_list;
    // Kept in a named, writable string because CreateProcessW may modify the command line it is
    // given.
    std::wstring line = windows_command_line(program, arguments);
    PROCESS_INFORMATION process{};
    // Suspended until it sits in the job, so that nothing it starts can escape the kill.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                        nullptr, nullptr, &startup.StartupInfo, &process)) {
        throw system_failure(program, last_system_error());
    }
    UniqueHandle process_handle(process.hProcess);
    UniqueHandle thread_handle(process.hThread);
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Closing the job handle kills what is in the job, so an exception thrown further down does
    // not leave the child running.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() == nullptr || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                                         sizeof limits) ||
        !AssignProcessToJobObject(job.get(), process_handle.get())) {
        // Saved first, because the clean-up calls below may replace the thread's last error.
        const std::error_code error = last_system_error();
        TerminateProcess(process_handle.get(), 1);
        WaitForSingleObject(process_handle.get(), INFINITE);
        throw system_failure(program, error);
    }
    ResumeThread(thread_handle.get());
    // The child holds its own copies by now. If these stayed open, the readers would never see the
    // end of the pipes and joining them would hang.
    output_write.reset();
    error_write.reset();
    empty_input.reset();

    std::string output_bytes, error_bytes;
    ChildOutcome outcome;
    {
        // The readers start before the wait so that a full pipe cannot stall the child. Leaving
        // the block joins them, after which both strings are complete.
        std::jthread output_reader([&] { read_until_closed(output_read.get(), output_bytes); });
        std::jthread error_reader([&] { read_until_closed(error_read.get(), error_bytes); });
        // INFINITE is itself a DWORD value meaning no limit, so very long limits are capped one
        // below it.
        const DWORD wait = static_cast<DWORD>(std::min<long long>(time_left(deadline).count(), INFINITE - 1));
        if (WaitForSingleObject(process_handle.get(), wait) == WAIT_TIMEOUT) outcome.timed_out = true;
        // Ends the child at the limit, and in every case whatever it left running with the pipes open.
        TerminateJobObject(job.get(), 1);
        // Termination is asynchronous; without this wait the exit code could still read as
        // STILL_ACTIVE. A child that had already ended keeps its own code, one stopped by the job
        // reports 1.
        WaitForSingleObject(process_handle.get(), INFINITE);
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process_handle.get(), &exit_code);
    outcome.exit_status = static_cast<int>(exit_code);
    outcome.standard_output = utf8_from_code_page(output_bytes);
    outcome.standard_error = utf8_from_code_page(error_bytes);
    return outcome;
}

#else

ChildOutcome run_child_process(const fs::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time_limit) {
    const Clock::time_point deadline = Clock::now() + time_limit;
    Pipe output = make_pipe();
    Pipe error = make_pipe();
    SpawnSetup setup(output.write_end.get(), error.write_end.get());

    // argv needs writable char pointers, hence the copies. The pointers are taken only once the
    // vector is complete, since growing it would move the strings.
    std::vector<std::string> argument_copies{program.native()};
    argument_copies.insert(argument_copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argument_copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawn_error =
        ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno.
    if (spawn_error != 0) throw system_failure(program, std::error_code(spawn_error, std::generic_category()));
    // Takes ownership right after the start, so an exception from reading still kills and reaps
    // the child.
    RunningChild child(pid);
    output.write_end.reset();
    error.write_end.reset();

    ChildOutcome outcome;
    std::string output_bytes, error_bytes;
    std::optional<int> status;
    // End of file on both pipes does not mean the child has exited, so its status is awaited
    // separately, against the same deadline.
    if (drain_until_closed(output.read_end, error.read_end, output_bytes, error_bytes, deadline)) {
        status = child.wait_until(deadline);
    }
    if (status) {
        outcome.exit_status = *status;
    } else {
        // Reached when either phase ran out of time. Whatever was read before then is still
        // returned, along with timed_out.
        child.kill_and_reap();
        outcome.timed_out = true;
    }
    outcome.standard_output = text::valid_utf8(output_bytes);
    outcome.standard_error = text::valid_utf8(error_bytes);
    return outcome;
}

#endif

}  // namespace vitrell
