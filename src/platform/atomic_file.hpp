#pragma once
// Replacing a file whole or not at all: the new content goes to a hidden temporary file beside the
// destination and is renamed over it only once it is complete and on disk. A failed write leaves the
// earlier file untouched; a killed process leaves at most a hidden ".<name>.<token>.tmp" behind (on
// Windows hidden by its attribute as well), never a partial file under the final name.

#include <cstdint>
#include <filesystem>
#include <span>

namespace vitrell {

// Throws "<destination>: <the file system's message>" when a step fails, never naming the
// temporary; the temporary file is removed on every way out.
void write_file_atomically(const std::filesystem::path& destination, std::span<const uint8_t> bytes);

}  // namespace vitrell
