/*
 * Runs a program to its end with its standard streams redirected to files in a temporary
 * directory, then returns the exit code and both texts. Direct runs and memory-limited runs share
 * this path and differ only in the program started and its arguments.
 */
#include "support/cli_run.hpp"

#include <algorithm>
#include <sstream>

#include "support/file_contents.hpp"
#include "support/temp_dir.hpp"
#include "support/test_process.hpp"

namespace vitrell::testing {

namespace {

// A console program's text with its lines ended by "\n", whatever line end the system writes.
std::string text_lines(std::string text) {
    std::erase(text, '\r');
    return text;
}

}  // namespace

std::filesystem::path vitrell_cli_program() { return VITRELL_CLI_PATH; }

std::vector<std::string> CliResult::out_lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    // A final line end adds no extra entry, but blank lines inside the text are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

namespace {

CliResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& work_dir, const std::optional<std::string>& input) {
    TempDir streams;
    const std::filesystem::path out_file = streams / "out";
    const std::filesystem::path err_file = streams / "err";
    const std::filesystem::path in_file = input ? streams / "in" : std::filesystem::path();
    // Written before the process starts, which reads it as input. An empty string still makes a
    // file; only an absent input leaves the path empty.
    if (input) write_file(in_file, *input);
    CliResult result;
    result.exit_code = TestProcess(program, arguments, work_dir, out_file, err_file, in_file).wait();
    // The output files are read only after wait() has returned, when the program has finished
    // writing.
    result.out = text_lines(read_file_bytes(out_file));
    result.err = text_lines(read_file_bytes(err_file));
    return result;
}

}  // namespace

CliResult run_cli(const std::vector<std::string>& arguments, const std::filesystem::path& work_dir,
                  const std::optional<std::string>& input) {
    return run_program(vitrell_cli_program(), arguments, work_dir, input);
}

#ifndef _WIN32
CliResult run_cli_within_memory(const std::vector<std::string>& arguments, const std::filesystem::path& work_dir,
                                int mebibytes) {
    // `ulimit -v` counts in KiB, so 64 MiB becomes 65536. The program is passed as $0 and its
    // arguments as "$@", so the shell does not split or expand them. `exec` puts the program in
    // the shell's place under the same limit, and `&&` keeps it from running unlimited if the
    // limit cannot be set.
    std::vector<std::string> shell_arguments{"-c", "ulimit -v " + std::to_string(mebibytes * 1024) + " && exec \"$0\" \"$@\"",
                                             vitrell_cli_program().string()};
    shell_arguments.insert(shell_arguments.end(), arguments.begin(), arguments.end());
    return run_program("/bin/sh", shell_arguments, work_dir, std::nullopt);
}
#endif

}  // namespace vitrell::testing
