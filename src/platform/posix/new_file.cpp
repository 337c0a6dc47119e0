#include "platform/system/new_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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

// The lock is the file's sign of life to remove_if_abandoned: it goes with the last descriptor, so
// a process that dies in any way gives it up. A file system without locks leaves it unlocked, and
// remove_if_abandoned, failing to lock it too, leaves it alone.
NewFile::NewFile(const fs::path& path) : handle_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
    if (handle_ < 0) {
        creation_error_ = last_system_error();
        return;
    }
    ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB);
}

NewFile::~NewFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::error_code NewFile::write(std::span<const uint8_t> bytes) { return write_all(static_cast<int>(handle_), bytes); }

std::error_code NewFile::finish() {
    if (::fsync(static_cast<int>(handle_)) != 0) return last_system_error();
    return {};
}

// A file is created a moment before it is locked: one changed this recently is never taken for
// abandoned, whatever its lock says.
constexpr std::time_t YOUNGEST_ABANDONED_SECONDS = 60;

bool remove_if_abandoned(const fs::path& path) {
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return false;
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    if (std::time(nullptr) - opened.st_mtime < YOUNGEST_ABANDONED_SECONDS) return false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer lives, or no locks here
    // Removed by name, so only while the name still leads to the file locked.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

bool is_name_taken(std::error_code error) { return error.value() == EEXIST; }

std::error_code replace_by_rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_system_error();
    sync_folder(to.parent_path());
    return {};
}

}  // namespace vitrell::platform
