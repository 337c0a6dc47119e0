#pragma once
// Shared pieces of the fuzz targets: the libFuzzer entry point, a scratch file for targets whose
// code under test reads from disk, and the image size limit they all run under.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vitrell::fuzz {

// Small enough that a header claiming a huge size is refused before it costs seconds of work under
// the sanitizers, large enough for every real image in the corpora.
inline constexpr uint64_t FUZZ_MAX_IMAGE_PIXELS = uint64_t{4} << 20;

// Lowers the image size limit once per process.
void use_fuzz_image_limit();

// A file in a folder of its own under the system's temporary folder, removed at exit; `name` gives
// its file name (the suffix matters to some code under test).
const std::filesystem::path& scratch_file(std::string_view name);

// Replaces the scratch file's content with `bytes`.
void write_scratch(const std::filesystem::path& file, std::span<const uint8_t> bytes);

}  // namespace vitrell::fuzz
