#pragma once
// Running another program directly (never through a shell): to its end, with both of its output
// streams captured at once and a time limit, or started and left to run.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vitrell::platform {

struct ChildOutcome {
    // The exit code; a child ended by a signal reports 128 plus the signal number.
    int exit_status = -1;
    // The child ran past the time limit and was killed, together with any programs it started.
    bool timed_out = false;
    // Both streams as UTF-8 (on Windows converted from the system code page).
    std::string standard_output;
    std::string standard_error;
};

// Starts `program` with `arguments` (UTF-8 text), standard input empty. Returns once the child has
// ended and both streams are closed, or at the time limit. Throws with the operating system's message
// when the program cannot be started.
ChildOutcome run_child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds time_limit);

// Starts `program` with `arguments` (UTF-8 text) and returns without waiting for it; its output is
// not captured. A `program` without a folder is looked up on PATH. The child is collected when it
// ends, so none is left a zombie; when this process ends first, the child runs on. Throws with the
// operating system's message when the program cannot be started.
void start_child_process(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace vitrell::platform
