#include "platform/system/new_file.hpp"

#include <windows.h>

#include <algorithm>

#include "platform/system/system_error.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

namespace {

std::error_code write_all(HANDLE file, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_system_error();
        bytes = bytes.subspan(written);
    }
    return {};
}

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

// Explorer shows dot files, so the file is hidden by its attribute until it is complete.
NewFile::NewFile(const fs::path& path)
    : handle_(reinterpret_cast<std::intptr_t>(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                          CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr))) {
    if (native(handle_) == INVALID_HANDLE_VALUE) creation_error_ = last_system_error();
}

NewFile::~NewFile() {
    if (native(handle_) != INVALID_HANDLE_VALUE) CloseHandle(native(handle_));
}

std::error_code NewFile::write(std::span<const uint8_t> bytes) { return write_all(native(handle_), bytes); }

// The attribute goes with the file when it is renamed, so the complete file loses it before closing.
std::error_code NewFile::finish() {
    FILE_BASIC_INFO visible{};
    visible.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!FlushFileBuffers(native(handle_)) ||
        !SetFileInformationByHandle(native(handle_), FileBasicInfo, &visible, sizeof visible)) {
        return last_system_error();
    }
    return {};
}

// The writer's handle shares reading only, so the system refuses to delete the file while it is
// open, in any process; the handle goes when its process ends, however it ends.
bool remove_if_abandoned(const fs::path& path) { return DeleteFileW(path.c_str()) != 0; }

bool is_name_taken(std::error_code error) {
    return error.value() == ERROR_FILE_EXISTS || error.value() == ERROR_ALREADY_EXISTS;
}

std::error_code replace_by_rename(const fs::path& from, const fs::path& to) {
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return last_system_error();
    }
    return {};
}

}  // namespace vitrell::platform
