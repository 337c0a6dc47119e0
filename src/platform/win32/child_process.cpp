/*
 * Runs other programs in two ways. run_child_process starts one with its output and error streams
 * on pipes, confines it to a job, collects both streams on reader threads and ends the job when
 * the child finishes or the time limit passes, whichever comes first. start_child_process launches
 * a program and returns without waiting or collecting anything. Both refuse batch files and build
 * the command line with the same quoting, and failures to start are thrown with the system's
 * reason.
 */
#include "platform/system/child_process.hpp"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/program_search.hpp"
#include "platform/system/deadline.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"
#include "platform/win32/command_line.hpp"
#include "platform/win32/unique_handle.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

namespace {

// Console programs write in the system's ANSI code page.
std::string utf8_from_code_page(const std::string& bytes) {
    // The conversion calls below treat a length of zero as an error, so empty output is answered
    // here.
    if (bytes.empty()) return {};
    // UTF-16 is the bridge between the two encodings. The first call of each pair only measures,
    // the second converts; as the lengths are passed explicitly, no ending null is counted or
    // added.
    const int wide_length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), wide_length);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, text.data(), length, nullptr, nullptr);
    return text;
}

// A batch file gets its arguments through cmd.exe, whose parsing no quoting can make safe for file
// names that hold "%" or "&".
void refuse_batch_file(const fs::path& program) {
    std::wstring extension = program.extension().wstring();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (extension == L".bat" || extension == L".cmd") {
        throw std::runtime_error(path_to_utf8(program) + ": 批处理文件无法安全地接收文件名参数，未运行");
    }
}

// Blocks while some process still holds the write end open. Once the last such handle is closed
// and the pipe is drained, ReadFile fails, and that ends the loop in the normal case too.
void read_until_closed(HANDLE pipe, std::string& bytes) {
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) bytes.append(buffer, count);
}

void make_pipe(UniqueHandle& read_end, UniqueHandle& write_end, SECURITY_ATTRIBUTES& inheritable) {
    // CreatePipe makes both ends inheritable, but the child needs just the write end, so the read
    // end loses the mark again.
    if (!CreatePipe(read_end.out(), write_end.out(), &inheritable, 0) ||
        !SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0)) {
        throw system_failure("pipe", last_system_error());
    }
}

}  // namespace

ChildOutcome run_child_process(const fs::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time_limit) {
    // Taken before the setup, so the time spent starting the child counts towards the limit.
    const Clock::time_point deadline = Clock::now() + time_limit;
    refuse_batch_file(program);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle output_read, output_write, error_read, error_write;
    make_pipe(output_read, output_write, inheritable);
    make_pipe(error_read, error_write, inheritable);
    // Reading from NUL meets the end of the input at once, so a child that asks for input does not
    // hang waiting for it.
    UniqueHandle empty_input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                         OPEN_EXISTING, 0, nullptr));
    if (empty_input.get() == INVALID_HANDLE_VALUE) throw system_failure("NUL", last_system_error());

    // Only these three handles reach the child, not whatever else this process has open.
    HANDLE inherited[3] = {empty_input.get(), output_write.get(), error_write.get()};
    SIZE_T list_size = 0;
    // This call is expected to fail: it only stores the size the buffer needs. The second call
    // does the real work and is the one checked.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_buffer(list_size);
    auto* attribute_list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_buffer.data());
    if (!InitializeProcThreadAttributeList(attribute_list, 1, 0, &list_size)) {
        throw system_failure(program, last_system_error());
    }
    // Declared after list_buffer and so destroyed before it, while the list's memory still exists.
    struct ListCleanup {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListCleanup() { DeleteProcThreadAttributeList(list); }
    } list_cleanup{attribute_list};
    if (!UpdateProcThreadAttribute(attribute_list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr)) {
        throw system_failure(program, last_system_error());
    }

    STARTUPINFOEXW startup{};
    // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
    // makes the system look at the attribute list behind the plain part.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = empty_input.get();
    startup.StartupInfo.hStdOutput = output_write.get();
    startup.StartupInfo.hStdError = error_write.get();
    startup.lpAttributeList = attribute_list;
    // Not const, because CreateProcessW may write into the command line it is given.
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
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job.get() == nullptr || !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                                         sizeof limits) ||
        !AssignProcessToJobObject(job.get(), process_handle.get())) {
        // Saved before the cleanup calls, which may overwrite the last error. The child is still
        // suspended here and would stay so for ever if it were not ended.
        const std::error_code error = last_system_error();
        TerminateProcess(process_handle.get(), 1);
        WaitForSingleObject(process_handle.get(), INFINITE);
        throw system_failure(program, error);
    }
    ResumeThread(thread_handle.get());
    // The child has its own copies by now. If these write ends stayed open here, the pipes would
    // never count as closed and the readers below would not finish.
    output_write.reset();
    error_write.reset();
    empty_input.reset();

    std::string output_bytes, error_bytes;
    ChildOutcome outcome;
    {
        // Both pipes are drained at the same time: with one reader, a child that filled the other
        // pipe would block and never end. The threads join at the end of this block, so the byte
        // strings are complete when they are converted below.
        std::jthread output_reader([&] { read_until_closed(output_read.get(), output_bytes); });
        std::jthread error_reader([&] { read_until_closed(error_read.get(), error_bytes); });
        // INFINITE would mean no limit at all, so one less is the longest wait. A count of
        // 4,320,000,000 is cut to 4,294,967,294; a bare cast would wrap it to 25,032,704.
        const DWORD wait = static_cast<DWORD>(std::min<long long>(time_left(deadline).count(), INFINITE - 1));
        if (WaitForSingleObject(process_handle.get(), wait) == WAIT_TIMEOUT) outcome.timed_out = true;
        // Ends the child at the limit, and in every case whatever it left running with the pipes open.
        TerminateJobObject(job.get(), 1);
        WaitForSingleObject(process_handle.get(), INFINITE);
    }
    // A child that ended by itself keeps its own code. One killed at the limit reports the 1
    // passed to TerminateJobObject, which a program may also return itself, so timed_out is what
    // tells the cases apart.
    DWORD exit_code = 0;
    GetExitCodeProcess(process_handle.get(), &exit_code);
    outcome.exit_status = static_cast<int>(exit_code);
    outcome.standard_output = utf8_from_code_page(output_bytes);
    outcome.standard_error = utf8_from_code_page(error_bytes);
    return outcome;
}

void start_child_process(const fs::path& program, const std::vector<std::string>& arguments) {
    fs::path found = program;
    // A bare name is looked up here, as CreateProcessW does no search for a program passed as its
    // first argument. A name with a folder part is used as it stands.
    if (!program.has_parent_path()) {
        const std::optional<fs::path> on_search_path = find_on_search_path(path_to_utf8(program));
        if (!on_search_path) throw system_failure(program, std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));
        found = *on_search_path;
    }
    // Checks the file that was found, not the name asked for: a bare "tool" shows no extension but
    // may stand for "tool.cmd".
    refuse_batch_file(found);
    std::wstring line = windows_command_line(found, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // FALSE keeps this process's inheritable handles out of the child, which may run on long after
    // the caller.
    if (!CreateProcessW(found.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &process)) {
        throw system_failure(program, last_system_error());
    }
    // Nothing is left to collect: the system forgets the process once it has ended and these are closed.
    UniqueHandle process_handle(process.hProcess);
    UniqueHandle thread_handle(process.hThread);
}

}  // namespace vitrell::platform
