#include "platform/system/new_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/unique_fd.hpp"
#include "platform/system/system_error.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

namespace {

std::error_code write_all(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_system_error();
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return {};
}

void sync_folder(const fs::path& folder) {
    const UniqueFd handle(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() < 0) return;  // the rename has happened; durability of the entry is best effort
    ::fsync(handle.get());
}

}  // namespace

NewFile::NewFile(const fs::path& path) : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
    if (handle_ < 0) creation_error_ = last_system_error();
}

NewFile::~NewFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::error_code NewFile::write(std::span<const uint8_t> bytes) { return write_all(static_cast<int>(handle_), bytes); }

std::error_code NewFile::finish() {
    if (::fsync(static_cast<int>(handle_)) != 0) return last_system_error();
    return {};
}

bool is_name_taken(std::error_code error) { return error.value() == EEXIST; }

std::error_code replace_by_rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_system_error();
    sync_folder(to.parent_path());
    return {};
}

}  // namespace vitrell::platform
