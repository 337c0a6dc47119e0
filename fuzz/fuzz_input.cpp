/*
 * Gives the fuzz targets one process-wide image size limit and scratch files on disk. The first
 * scratch_file call creates a folder named after the process id, so fuzzers running side by side
 * do not overwrite each other's input. write_scratch then replaces a file's content on each run.
 */
#include "fuzz_input.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/image/image_limits.hpp"

namespace vitrell::fuzz {

namespace fs = std::filesystem;

namespace {

struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        path = fs::temp_directory_path() / ("vitrell_fuzz_" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

void use_fuzz_image_limit() {
    static std::once_flag once;
    std::call_once(once, [] { set_max_image_pixels(FUZZ_MAX_IMAGE_PIXELS); });
}

const fs::path& scratch_file(std::string_view name) {
    static ScratchFolder folder;
    // Callers keep one returned reference while asking for another name; map nodes stay put on
    // insertion, so both remain valid.
    static std::map<std::string, fs::path, std::less<>> files;
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(std::string(name), folder.path / name).first;
    return it->second;
}

void write_scratch(const fs::path& file, std::span<const uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write the fuzz scratch file");
}

}  // namespace vitrell::fuzz
