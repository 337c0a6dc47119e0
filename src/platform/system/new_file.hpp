#pragma once
// The system part of replacing a file whole: a new file written completely before anyone is meant
// to see it, then renamed over the file it replaces.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace vitrell::platform {

// A new file, written in pieces. While it is written it is hidden from file managers that show dot
// files (Windows: by its attribute, cleared by finish()). Closed when it goes; removing one that was
// created but not finished is the caller's.
class NewFile {
public:
    // Creates `path`, which must not exist yet.
    explicit NewFile(const std::filesystem::path& path);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Why the file could not be created; empty when it was.
    [[nodiscard]] std::error_code creation_error() const { return creation_error_; }
    [[nodiscard]] std::error_code write(std::span<const uint8_t> bytes);
    // Puts the content on disk and shows the file.
    [[nodiscard]] std::error_code finish();

private:
    std::intptr_t handle_;  // the system's: a descriptor, or a HANDLE
    std::error_code creation_error_;
};

struct NewFileOutcome {
    // Set when a step failed.
    std::error_code error;
    // The file was created before the failure, so it is the caller's to remove.
    bool created = false;
};

// Creates `path` as NewFile does, writes `bytes` into it and finishes it.
[[nodiscard]] NewFileOutcome write_new_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Whether `error` says that something of that name exists already.
[[nodiscard]] bool is_name_taken(std::error_code error);

// Renames `from` over `to` in one step, so that `to` names either its old or its new content, and
// makes the change durable where the system lets it be asked for.
[[nodiscard]] std::error_code replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vitrell::platform
