// A compiled stand-in for ImageMagick's "magick", for tests that must run a real program on every
// system (Windows runs no shell scripts): it appends its arguments, one per line, to the file named
// by STAND_IN_MAGICK_LOG, then copies the file named by STAND_IN_MAGICK_RESULT to its last argument
// without the "PNG32:" prefix, as a conversion would.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_path.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

fs::path path_from_variable(const char* name) {
#ifdef _WIN32
    const wchar_t* value = _wgetenv(fs::path(name).c_str());
    return value != nullptr ? fs::path(value) : fs::path();
#else
    const char* value = std::getenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
#endif
}

int convert(const std::vector<std::string>& arguments) {
    std::ofstream log(path_from_variable("STAND_IN_MAGICK_LOG"), std::ios::app | std::ios::binary);
    for (const std::string& argument : arguments) log << argument << '\n';
    if (arguments.empty()) return 1;
    std::string output = arguments.back();
    if (output.starts_with("PNG32:")) output.erase(0, 6);
    std::error_code error;
    fs::copy_file(path_from_variable("STAND_IN_MAGICK_RESULT"), vitrell::path_from_utf8(output),
                  fs::copy_options::overwrite_existing, error);
    return error ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(vitrell::path_to_utf8(argv[i]));
    return convert(arguments);
}
#else
int main(int argc, char** argv) { return convert(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
