#include "batch/gather.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/utf8_path.hpp"

#ifdef _WIN32
#include <cwctype>
#endif

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

using NativeView = std::basic_string_view<fs::path::value_type>;

#ifdef _WIN32
constexpr NativeView SEPARATORS = L"\\/";
#else
constexpr NativeView SEPARATORS = "/";
#endif

NativeView last_component(NativeView native) {
    const size_t separator = native.find_last_of(SEPARATORS);
    return separator == NativeView::npos ? native : native.substr(separator + 1);
}

std::string utf8_of(NativeView native) {
#ifdef _WIN32
    return path_to_utf8(fs::path(native));
#else
    return std::string(native);
#endif
}

// One path component as compared for order and identity: UTF-8 (whose byte order is code point
// order), lower-cased on Windows where names differing only by case name the same file.
std::string normalised_component(NativeView component) {
#ifdef _WIN32
    std::wstring wide(component);
    for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towlower(c));
    return path_to_utf8(fs::path(wide));
#else
    return std::string(component);
#endif
}

// Components joined by NUL, which no file name holds and which sorts below every other byte, so
// comparing two keys as plain strings compares the paths component by component.
void append_component_key(std::string& key, NativeView component) {
    key.push_back('\0');
    key += normalised_component(component);
}

std::string component_sort_key(const fs::path& path) {
    std::string key;
    for (const fs::path& component : path) append_component_key(key, component.native());
    return key;
}

std::string lower_suffix_of_name(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string suffix(name.substr(dot));
    // Every accepted suffix is ASCII, so ASCII lower-casing is all the comparison needs.
    for (char& c : suffix) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return suffix;
}

bool is_supported_name(std::string_view name) {
    const std::string suffix = lower_suffix_of_name(name);
    return std::find(SUPPORTED_EXTS.begin(), SUPPORTED_EXTS.end(), suffix) != SUPPORTED_EXTS.end();
}

std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    if (error) return std::nullopt;
    return result;
}

// Held as plain text until sorted: a large folder's walk builds one path object per result only.
struct FoundFile {
    std::string sort_key;
    fs::path::string_type native;
    bool is_link = false;  // needs resolving; every other entry is real below a resolved root
};

// Every supported file below `root`, at any depth. Links to folders are not entered and folders
// that cannot be read are passed over; nothing here throws for the file system's sake.
std::vector<FoundFile> walk_supported_files(const fs::path& root) {
    std::vector<FoundFile> found;
    std::vector<std::pair<fs::path, std::string>> pending{{root, std::string()}};
    while (!pending.empty()) {
        auto [folder, folder_key] = std::move(pending.back());
        pending.pop_back();
        std::error_code error;
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            const fs::directory_entry& entry = *it;
            const NativeView name = last_component(entry.path().native());
            std::string key = folder_key;
            append_component_key(key, name);
            std::error_code kind_error;
            const bool is_link = entry.is_symlink(kind_error);
            if (!is_link && entry.is_directory(kind_error)) {
                pending.emplace_back(entry.path(), std::move(key));
            } else if (is_supported_name(utf8_of(name)) && entry.is_regular_file(kind_error)) {
                found.push_back({std::move(key), entry.path().native(), is_link});
            }
        }
    }
    return found;
}

class FileCollector {
public:
    void add(fs::path resolved_path) {
        if (taken_.insert(path_identity_key(resolved_path)).second) {
            files_.push_back(std::move(resolved_path));
        }
    }
    void expect(size_t more) {
        taken_.reserve(taken_.size() + more);
        files_.reserve(files_.size() + more);
    }
    std::vector<fs::path> take() { return std::move(files_); }

private:
    std::unordered_set<std::string> taken_;
    std::vector<fs::path> files_;
};

void gather_folder(const fs::path& folder, FileCollector& collector) {
    // Walking from the resolved folder makes every entry that is not a link resolved already.
    const std::optional<fs::path> root = resolved(folder);
    if (!root) return;
    std::vector<FoundFile> found = walk_supported_files(*root);
    std::sort(found.begin(), found.end(),
              [](const FoundFile& a, const FoundFile& b) { return a.sort_key < b.sort_key; });
    collector.expect(found.size());
    for (FoundFile& file : found) {
        if (!file.is_link) {
            collector.add(fs::path(std::move(file.native)));
        } else if (std::optional<fs::path> target = resolved(file.native)) {
            collector.add(std::move(*target));
        }
    }
}

}  // namespace

std::string lower_suffix(const fs::path& path) {
    return lower_suffix_of_name(path_to_utf8(path.filename()));
}

bool has_supported_suffix(const fs::path& path) { return is_supported_name(path_to_utf8(path.filename())); }

bool path_component_less(const fs::path& a, const fs::path& b) {
    return component_sort_key(a) < component_sort_key(b);
}

std::string path_identity_key(const fs::path& resolved_path) {
#ifdef _WIN32
    return normalised_component(resolved_path.native());
#else
    return resolved_path.native();
#endif
}

std::vector<fs::path> gather_image_files(std::span<const std::string> inputs) {
    FileCollector collector;
    for (const std::string& text : inputs) {
        // A NUL would cut the text short in the system call and name some other path.
        if (text.empty() || text.find('\0') != std::string::npos) continue;
        const fs::path path = path_from_utf8(text);
        std::error_code error;
        const fs::file_status status = fs::status(path, error);  // follows links: broken = absent
        if (error || !fs::exists(status)) continue;
        if (fs::is_regular_file(status)) {
            if (!has_supported_suffix(path)) continue;
            if (const std::optional<fs::path> file = resolved(path)) collector.add(*file);
        } else if (fs::is_directory(status)) {
            gather_folder(path, collector);
        }
    }
    return collector.take();
}

}  // namespace vitrell::batch
