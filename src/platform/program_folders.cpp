#include "platform/program_folders.hpp"

#include <system_error>

#include "platform/system/executable_path.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

fs::path resolved_or_self(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

#if defined(VITRELL_SOURCE_DIR) && defined(VITRELL_BINARY_DIR)
bool is_inside(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}
#endif

}  // namespace

ProgramFolders current_program_folders() {
    ProgramFolders folders;
    std::error_code error;
    const fs::path executable = platform::executable_path();
    folders.executable_dir = resolved_or_self(executable.parent_path());
#if defined(VITRELL_SOURCE_DIR) && defined(VITRELL_BINARY_DIR)
    // A program started from the build tree it was built in runs from its source tree.
    const fs::path build_dir = resolved_or_self(VITRELL_BINARY_DIR);
    if (is_inside(folders.executable_dir, build_dir) && fs::is_directory(VITRELL_SOURCE_DIR, error)) {
        folders.packaged = false;
        folders.source_dir = resolved_or_self(VITRELL_SOURCE_DIR);
        return folders;
    }
#endif
    // An installed Unix layout keeps resources in <prefix>/share/vitrell; a Windows package in
    // the executable's own folder.
    const fs::path share_dir = executable.parent_path().parent_path() / "share" / "vitrell";
    if (fs::is_directory(share_dir, error)) folders.resource_dir = share_dir;
    return folders;
}

fs::path program_resource_dir(const ProgramFolders& folders) {
    if (!folders.packaged) return folders.source_dir;
    return folders.resource_dir.value_or(folders.executable_dir);
}

}  // namespace vitrell
