#pragma once
// Replacing a file whole or not at all: the new content goes to a hidden temporary file beside the
// destination and is renamed over it only once it is complete and on disk. A failed write leaves the
// earlier file untouched; a killed process leaves at most a hidden ".<name>.<token>.tmp" behind, never
// a partial file under the final name.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace vitrell {

// `write_temporary` receives the path of an empty temporary file in the destination's folder and must
// leave the complete content there (it may reopen and truncate it). Throws "<destination>: <the file
// system's message>" when a step of its own fails, never naming the temporary; the temporary file is
// removed on every way out.
void replace_file_atomically(const std::filesystem::path& destination,
                             const std::function<void(const std::filesystem::path&)>& write_temporary);

void write_file_atomically(const std::filesystem::path& destination, std::span<const uint8_t> bytes);

}  // namespace vitrell
