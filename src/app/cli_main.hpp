#pragma once
// The command line program, apart from how the system hands it its arguments.

#include <span>
#include <string>

namespace vitrell::cli {

// Runs the command line with `arguments` (UTF-8, the program's name left out) and returns the exit
// status.
int cli_main(std::span<const std::string> arguments);

}  // namespace vitrell::cli
