// vitrell-cli's entry point. Arguments arrive as UTF-16 and the console is switched to UTF-8, so
// paths and texts in any script survive on their way in and out. Standard input is read as bytes,
// so a path list's line ends and byte-order mark arrive as they are.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <string>
#include <vector>

#include "app/cli_main.hpp"
#include "platform/utf8_path.hpp"

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdin), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(vitrell::path_to_utf8(argv[i]));
    return vitrell::cli::cli_main(arguments);
}
