#pragma once
// The system part of replacing a file whole: a new file written completely before anyone is meant
// to see it, then renamed over the file it replaces.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace vitrell::platform {

struct NewFileOutcome {
    // Set when a step failed.
    std::error_code error;
    // The file was created before the failure, so it is the caller's to remove.
    bool created = false;
};

// Creates `path`, which must not exist yet, writes `bytes` into it and puts them on disk. While it
// is written the file is hidden from file managers that show dot files (Windows: by its attribute,
// cleared once the content is complete). The file is closed on return.
[[nodiscard]] NewFileOutcome write_new_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Whether `error` says that something of that name exists already.
[[nodiscard]] bool is_name_taken(std::error_code error);

// Renames `from` over `to` in one step, so that `to` names either its old or its new content, and
// makes the change durable where the system lets it be asked for.
[[nodiscard]] std::error_code replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vitrell::platform
