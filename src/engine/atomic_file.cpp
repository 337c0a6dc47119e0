/*
 * Writes a file so that its destination name leads to either the previous content or the complete
 * new one. The bytes go to an exclusively created temporary file in the same folder, are flushed
 * to disk, and the file is then renamed over the destination. TemporarySibling runs these steps on
 * a small set of functions with one version for Windows and one for POSIX, and its destructor
 * clears up if a step throws. Failures are reported with the destination's path.
 */
#include "engine/atomic_file.hpp"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "engine/random_token.hpp"
#include "engine/system_failure.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// Keeps the temporary name within the usual 255-unit limit of one path component.
fs::path::string_type shortened_name(fs::path::string_type name) {
    // The two dots and ".tmp" add 6 units, which leaves 49 of the 255 for the random token.
    constexpr size_t MAX_UNITS = 200;
    if (name.size() <= MAX_UNITS) return name;
    // name[cut] is the first unit to be dropped. If it continues a character, the cut moves back
    // to that character's start: a three-byte one at bytes 199 to 201 is dropped whole and 199
    // bytes remain.
    size_t cut = MAX_UNITS;
#ifdef _WIN32
    if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF) --cut;  // never split a surrogate pair
#else
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // nor a UTF-8 sequence
#endif
    name.resize(cut);
    return name;
}

// Stays in the destination's folder because a rename is a single step only within one file system.
fs::path temporary_sibling(const fs::path& destination) {
    fs::path::string_type name = fs::path(".").native();
    name += shortened_name(destination.filename().native());
    name += fs::path(std::string(".").append(random_token()).append(".tmp")).native();
    return destination.parent_path() / fs::path(std::move(name));
}

#ifdef _WIN32

using FileHandle = HANDLE;
FileHandle no_handle() { return INVALID_HANDLE_VALUE; }

// Explorer shows dot files, so the temporary is hidden by its attribute until it is complete.
bool create_exclusive(const fs::path& path, FileHandle& handle, std::error_code& error) {
    // CREATE_NEW fails if the name is taken, so a file that is already there is neither opened nor
    // emptied.
    handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_system_error();
        return false;
    }
    return true;
}

bool already_exists(std::error_code error) {
    return error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS;
}

void close_handle(FileHandle handle) {
    if (handle != no_handle()) CloseHandle(handle);
}

void write_all(FileHandle handle, const fs::path& destination, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit length, so larger data goes out in pieces of at most 1 GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            throw system_failure(destination, last_system_error());
        }
        bytes = bytes.subspan(written);
    }
}

// The attribute goes with the file when it is renamed, so the complete file loses it first.
void flush_to_disk(FileHandle handle, const fs::path& destination) {
    // The times stay zero, which leaves them unchanged. Attributes of zero would also mean no
    // change, so clearing the hidden one takes FILE_ATTRIBUTE_NORMAL.
    FILE_BASIC_INFO visible{};
    visible.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!FlushFileBuffers(handle) || !SetFileInformationByHandle(handle, FileBasicInfo, &visible, sizeof visible)) {
        throw system_failure(destination, last_system_error());
    }
}

void rename_over(const fs::path& from, const fs::path& to) {
    // Write-through makes the call wait until the move has reached the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw system_failure(to, last_system_error());
    }
}

#else

using FileHandle = int;
FileHandle no_handle() { return -1; }

bool create_exclusive(const fs::path& path, FileHandle& handle, std::error_code& error) {
    // O_EXCL together with O_CREAT fails on a name that is taken, even by a dangling link. The
    // process's umask narrows the 0666.
    handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) {
        error = last_system_error();
        return false;
    }
    return true;
}

bool already_exists(std::error_code error) { return error.value() == EEXIST; }

void close_handle(FileHandle handle) {
    if (handle != no_handle()) ::close(handle);
}

void write_all(FileHandle handle, const fs::path& destination, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before any byte was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            throw system_failure(destination, last_system_error());
        }
        // write may take fewer bytes than offered; the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
}

void flush_to_disk(FileHandle handle, const fs::path& destination) {
    // Has to happen before the rename, or a crash could leave the new name on a file whose data
    // never reached the disk.
    if (::fsync(handle) != 0) throw system_failure(destination, last_system_error());
}

void sync_folder(const fs::path& folder) {
    // The parent path is empty for a destination given as a bare file name, which means the
    // current folder.
    const int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;  // the rename has happened; durability of the entry is best effort
    ::fsync(handle);
    ::close(handle);
}

void rename_over(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw system_failure(to, last_system_error());
    // fsync on the file does not cover its directory entry, so the folder is synced as well.
    sync_folder(to.parent_path());
}

#endif

// An exclusively created temporary file beside the destination, removed unless it was renamed.
class TemporarySibling {
public:
    explicit TemporarySibling(const fs::path& destination) : destination_(destination) {
        constexpr int ATTEMPTS = 16;
        std::error_code error;
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            path_ = temporary_sibling(destination);
            if (create_exclusive(path_, handle_, error)) return;
            // Just a taken name is worth another token; a missing folder or a denied access would
            // fail the same way again.
            if (!already_exists(error)) break;
        }
        // The user knows the file being written, not its hidden stand-in.
        throw system_failure(destination_, error);
    }
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;
    // Does not run when the constructor throws, so a file of someone else's that held the last
    // name tried is not removed. The handle is closed first because Windows will not delete a file
    // held open without delete sharing.
    ~TemporarySibling() {
        close_handle(handle_);
        if (!committed_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }

    void write(std::span<const uint8_t> bytes) { write_all(handle_, destination_, bytes); }

    void commit() {
        flush_to_disk(handle_, destination_);
        // The rename on Windows needs the handle closed, and the exchange keeps the destructor
        // from closing it a second time.
        close_handle(std::exchange(handle_, no_handle()));
        rename_over(path_, destination_);
        // Set last: if the flush or the rename throws, the destructor still removes the temporary
        // file.
        committed_ = true;
    }

private:
    fs::path destination_;
    fs::path path_;
    FileHandle handle_ = no_handle();
    bool committed_ = false;
};

}  // namespace

void write_file_atomically(const fs::path& destination, std::span<const uint8_t> bytes) {
    TemporarySibling temporary(destination);
    // A throw here or in commit unwinds through the destructor, before the destination has been
    // replaced.
    temporary.write(bytes);
    temporary.commit();
}

}  // namespace vitrell
