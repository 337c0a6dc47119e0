#pragma once
// vitrell-cli as the end-to-end tests start it: the built program, run directly (no shell, so any
// path text passes as it is).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vitrell::testing {

// The vitrell-cli built beside the tests.
[[nodiscard]] std::filesystem::path vitrell_cli_program();

struct CliResult {
    int exit_code = -1;  // -1 when the program was killed
    std::string out;     // standard output, lines ended by "\n" whatever the system writes
    std::string err;     // standard error, the same way

    [[nodiscard]] std::vector<std::string> out_lines() const;
};

// Runs vitrell-cli with `arguments` in `work_dir`, with `input` on its standard input when given,
// and waits for its end.
[[nodiscard]] CliResult run_cli(const std::vector<std::string>& arguments, const std::filesystem::path& work_dir,
                                const std::optional<std::string>& input = std::nullopt);

#ifndef _WIN32
// The same with the program's address space limited to `mebibytes` (through the shell's ulimit),
// so that an allocation beyond it fails as it would on a machine short of memory.
[[nodiscard]] CliResult run_cli_within_memory(const std::vector<std::string>& arguments,
                                              const std::filesystem::path& work_dir, int mebibytes);
#endif

}  // namespace vitrell::testing
