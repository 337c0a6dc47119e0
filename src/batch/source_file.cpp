/*
 * Resolves paths for the job list and works out where a file lies below the folder it was added
 * with. display_name builds on kept_subfolder, so the log shows the same subfolder that function
 * returns.
 */
#include "batch/source_file.hpp"

#include "platform/utf8_path.hpp"
#include "text/utf8.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

// A component that names one entry of the folder it is joined to, and nothing above or beside it.
bool is_plain_name(const fs::path& component) {
    return !component.empty() && !component.has_root_path() && component != "." && component != "..";
}

}  // namespace

fs::path resolved_path(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Without an absolute path there is nothing to resolve links from, so the given path is just
    // tidied as text.
    if (error) return path.lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

std::vector<SourceFile> files_added_directly(std::span<const fs::path> paths) {
    std::vector<SourceFile> files;
    files.reserve(paths.size());
    for (const fs::path& path : paths) files.push_back({path, {}});
    return files;
}

fs::path kept_subfolder(const SourceFile& file) {
    if (file.added_folder.empty()) return {};
    const fs::path relative = file.path.lexically_relative(file.added_folder);
    // Empty when no relative path can be formed, for example between two drives.
    if (relative.empty()) return {};
    fs::path subfolder;
    for (const fs::path& component : relative.parent_path()) {
        // For /x/c.jpg added with /a/b the relative path is ../../x/c.jpg; its first ".." discards
        // the whole subfolder, not just that component.
        if (!is_plain_name(component)) return {};
        subfolder /= component;
    }
    return subfolder;
}

std::string display_name(const SourceFile& file) {
    return text::escaped_control_characters(path_to_utf8(kept_subfolder(file) / file.path.filename()));
}

}  // namespace vitrell::batch
