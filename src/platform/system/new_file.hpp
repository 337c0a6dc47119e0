#pragma once
// The system part of replacing a file whole: a new file written completely before anyone is meant
// to see it, then renamed over the file it replaces.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <system_error>

namespace vitrell::platform {

// A new file, written in pieces. While it is written it is hidden from file managers that show dot
// files (Windows: by its attribute, cleared by finish()). Closed when it goes; removing one that was
// created but not finished is the caller's. While it is open, remove_if_abandoned leaves it alone,
// in this process or any other (POSIX: an advisory lock on it; Windows: it is open without sharing
// deletion).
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

// A new file under a name made from a random token, for temporaries and probes.
struct FreshFile {
    std::filesystem::path path;
    std::unique_ptr<NewFile> file;  // null when no name could be created
    std::error_code error;          // why not, then
};

// Creates the file that `name_for` names for a fresh random token, with another token while a
// name is taken, up to 16 times.
using NameForToken = std::function<std::filesystem::path(const std::string& token)>;
[[nodiscard]] FreshFile create_fresh_file(const NameForToken& name_for);

// Removes the file `path` (never a link or a folder) that a NewFile left behind, unless the NewFile
// is still open in some process, here or elsewhere. Whether it was removed.
[[nodiscard]] bool remove_if_abandoned(const std::filesystem::path& path);

// Whether `error` says that something of that name exists already.
[[nodiscard]] bool is_name_taken(std::error_code error);

// Renames `from` over `to` in one step, so that `to` names either its old or its new content, and
// makes the change durable where the system lets it be asked for.
[[nodiscard]] std::error_code replace_by_rename(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vitrell::platform
