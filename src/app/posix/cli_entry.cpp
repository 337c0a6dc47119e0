// vitrell-cli's entry point: arguments arrive as the bytes of the system's UTF-8 text.

#include <string>
#include <vector>

#include "app/cli_main.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return vitrell::cli::cli_main(arguments);
}
