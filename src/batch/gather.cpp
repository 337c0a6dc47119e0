#include "batch/gather.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/utf8_path.hpp"
#include "text/ascii_case.hpp"

#ifdef _WIN32
#include <cwctype>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

std::string utf8_of(fs::path::string_type native) {
#ifdef _WIN32
    return path_to_utf8(fs::path(std::move(native)));
#else
    return native;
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

std::string lower_suffix_of_name(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    // Every accepted suffix is ASCII, so ASCII lower-casing is all the comparison needs.
    return text::ascii_lower(name.substr(dot));
}

bool is_output_folder_name(const fs::path::string_type& name) { return utf8_of(name) == DEFAULT_OUTPUT_SUBDIR; }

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

enum class EntryKind { folder, file, link, other };

struct FolderEntry {
    fs::path::string_type name;
    EntryKind kind;
#ifdef _WIN32
    std::string order_key = normalised_component(name);
    const std::string& order() const { return order_key; }
#else
    const std::string& order() const { return name; }  // names already compare in code point order
#endif
};

FolderEntry folder_entry(NativeView name, EntryKind kind) { return {fs::path::string_type(name), kind}; }

#ifdef _WIN32
NativeView last_component(NativeView native) {
    const size_t separator = native.find_last_of(SEPARATORS);
    return separator == NativeView::npos ? native : native.substr(separator + 1);
}

std::vector<FolderEntry> read_folder(const fs::path::string_type& folder) {
    std::vector<FolderEntry> entries;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code kind_error;
        const EntryKind kind = entry.is_symlink(kind_error)        ? EntryKind::link
                               : entry.is_directory(kind_error)    ? EntryKind::folder
                               : entry.is_regular_file(kind_error) ? EntryKind::file
                                                                   : EntryKind::other;
        entries.push_back(folder_entry(last_component(entry.path().native()), kind));
    }
    return entries;
}
#else
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

EntryKind kind_of(DIR* dir, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR: return EntryKind::folder;
        case DT_REG: return EntryKind::file;
        case DT_LNK: return EntryKind::link;
        case DT_UNKNOWN: break;  // some file systems leave the type to a status call
        default: return EntryKind::other;
    }
    struct stat status {};
    if (fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::other;
    if (S_ISDIR(status.st_mode)) return EntryKind::folder;
    if (S_ISREG(status.st_mode)) return EntryKind::file;
    if (S_ISLNK(status.st_mode)) return EntryKind::link;
    return EntryKind::other;
}

// Straight from the directory stream: the entry type it reports spares a status call per entry
// and no path object is built for entries that are passed over.
std::vector<FolderEntry> read_folder(const fs::path::string_type& folder) {
    std::vector<FolderEntry> entries;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir.get())) {
        const NativeView name = entry->d_name;
        if (name == "." || name == "..") continue;
        entries.push_back(folder_entry(name, kind_of(dir.get(), *entry)));
    }
    return entries;
}
#endif

// Names sorted within each folder and folders entered where their name falls give component order.
std::vector<FolderEntry> sorted_entries(const fs::path::string_type& folder) {
    std::vector<FolderEntry> entries = read_folder(folder);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.order() < b.order(); });
    return entries;
}

fs::path::string_type joined(const fs::path::string_type& folder, const fs::path::string_type& name) {
    const bool needs_separator = folder.empty() || SEPARATORS.find(folder.back()) == NativeView::npos;
    fs::path::string_type path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (needs_separator) path.push_back(SEPARATORS.front());
    path += name;
    return path;
}

bool is_regular_file_through_link(const fs::path::string_type& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

// The files in first-come order, each once. Identity keys are taken only when a file may repeat
// one already listed: the plain entries of one walk cannot repeat each other.
class FileCollector {
public:
    // A file that may repeat any listed one.
    void add(fs::path resolved_path) {
        index_listed();
        std::string text = path_to_utf8(resolved_path.make_preferred());
        if (taken_.insert(path_identity_key(text)).second) files_.push_back(std::move(text));
    }
    void begin_walk() { index_listed(); }
    // A walked entry that is no link: it can only repeat a file listed before the walk or a
    // link's target, all of which are indexed.
    void add_walked(fs::path::string_type resolved_path) {
        std::string text = utf8_of(std::move(resolved_path));
        if (!taken_.empty() && taken_.contains(path_identity_key(text))) return;
        files_.push_back(std::move(text));
    }
    void skip_output_folder(fs::path::string_type folder) {
        std::string text = utf8_of(std::move(folder));
        if (skipped_keys_.insert(path_identity_key(text)).second) skipped_.push_back(std::move(text));
    }
    GatheredFiles take() { return {std::move(files_), std::move(skipped_), {}}; }

private:
    void index_listed() {
        for (; indexed_ < files_.size(); ++indexed_) taken_.insert(path_identity_key(files_[indexed_]));
    }

    std::unordered_set<std::string> taken_;  // the keys of files_[0, indexed_)
    size_t indexed_ = 0;
    std::vector<std::string> files_;
    std::unordered_set<std::string> skipped_keys_;
    std::vector<std::string> skipped_;
};

struct OpenFolder {
    fs::path::string_type path;
    std::vector<FolderEntry> entries;
    size_t next = 0;
};

// Every supported file below `folder`, at any depth, in component order. Links to folders and
// earlier runs' output folders are not entered and folders that cannot be read are passed over;
// nothing here throws for the file system's sake.
void gather_folder(const fs::path& folder, FileCollector& collector) {
    // Walking from the resolved folder makes every entry that is not a link resolved already.
    const std::optional<fs::path> root = resolved(folder);
    if (!root) return;
    collector.begin_walk();
    std::vector<OpenFolder> open;
    const fs::path::string_type root_text = fs::path(*root).make_preferred().native();
    open.push_back({root_text, sorted_entries(root_text)});
    while (!open.empty()) {
        OpenFolder& current = open.back();
        if (current.next == current.entries.size()) {
            open.pop_back();
            continue;
        }
        const FolderEntry& entry = current.entries[current.next++];
        if (entry.kind == EntryKind::folder) {
            fs::path::string_type path = joined(current.path, entry.name);
            if (is_output_folder_name(entry.name)) {
                collector.skip_output_folder(std::move(path));
                continue;
            }
            std::vector<FolderEntry> entries = sorted_entries(path);
            open.push_back({std::move(path), std::move(entries)});
            continue;
        }
        if (entry.kind == EntryKind::other || !is_supported_name(utf8_of(entry.name))) continue;
        fs::path::string_type path = joined(current.path, entry.name);
        if (entry.kind == EntryKind::file) {
            collector.add_walked(std::move(path));
        } else if (is_regular_file_through_link(path)) {
            if (std::optional<fs::path> target = resolved(path)) collector.add(std::move(*target));
        }
    }
}

}  // namespace

std::string lower_suffix(const fs::path& path) {
    return lower_suffix_of_name(path_to_utf8(path.filename()));
}

bool has_supported_suffix(const fs::path& path) { return is_supported_name(path_to_utf8(path.filename())); }

std::string component_order_key(const fs::path& path) {
    std::string key;
    for (const fs::path& component : path) append_component_key(key, component.native());
    return key;
}

bool path_component_less(const fs::path& a, const fs::path& b) {
    return component_order_key(a) < component_order_key(b);
}

std::string path_identity_key(const std::string& resolved_text) {
#ifdef _WIN32
    return normalised_component(path_from_utf8(resolved_text).make_preferred().native());
#else
    return resolved_text;
#endif
}

namespace {

InputKind classify_input(const std::string& text) {
    // A NUL would cut the text short in the system call and name some other path.
    if (text.empty() || text.find('\0') != std::string::npos) return InputKind::missing;
    const fs::path path = path_from_utf8(text);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);  // follows links: broken = absent
    if (error || !fs::exists(status)) return InputKind::missing;
    if (fs::is_directory(status)) return InputKind::folder;
    if (!fs::is_regular_file(status)) return InputKind::other;
    return has_supported_suffix(path) ? InputKind::image_file : InputKind::unsupported_file;
}

}  // namespace

GatheredFiles gather_image_files(std::span<const std::string> inputs) {
    FileCollector collector;
    std::vector<UnusableInput> unusable;
    for (const std::string& text : inputs) {
        const InputKind kind = classify_input(text);
        switch (kind) {
            case InputKind::image_file:
                if (std::optional<fs::path> file = resolved(path_from_utf8(text))) collector.add(std::move(*file));
                break;
            case InputKind::folder:
                gather_folder(path_from_utf8(text), collector);
                break;
            case InputKind::missing:
            case InputKind::unsupported_file:
            case InputKind::other:
                unusable.push_back({text, kind});
                break;
        }
    }
    GatheredFiles gathered = collector.take();
    gathered.unusable_inputs = std::move(unusable);
    return gathered;
}

}  // namespace vitrell::batch
