#pragma once
// A program a test starts directly (no shell, so every argument passes as it is), with its output
// streams going to files, and that the test can wait for or kill.

#include <filesystem>
#include <string>
#include <vector>

namespace vitrell::testing {

class TestProcess {
public:
    // Throws when the program cannot be started. Standard input is `input_file` when one is named,
    // otherwise the test's own.
    TestProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                const std::filesystem::path& work_dir, const std::filesystem::path& output_file,
                const std::filesystem::path& error_file, const std::filesystem::path& input_file = {});
    ~TestProcess();  // kills a program that is still running
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool running();
    // Waits for the end; the exit status, or -1 when the program was killed.
    int wait();
    void kill();
#ifndef _WIN32
    // Sends what a console's Ctrl+C sends (SIGINT).
    void interrupt();
    void send_signal(int signal_number);
#endif

private:
#ifdef _WIN32
    void* process_ = nullptr;
#else
    int pid_ = -1;
#endif
    bool ended_ = false;
    int status_ = -1;
};

}  // namespace vitrell::testing
