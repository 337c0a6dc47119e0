#include "batch/gather.hpp"

#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "engine/codecs/format_table.hpp"
#include "engine/codecs/own_mark.hpp"
#include "platform/system/file_names.hpp"
#include "platform/stop_scope.hpp"
#include "platform/system/folder_listing.hpp"
#include "platform/utf8_path.hpp"
#include "text/ascii_case.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

using platform::EntryKind;
using platform::FolderEntry;
using platform::NativeView;

// Components joined by NUL, which no file name holds and which sorts below every other byte, so
// comparing two keys as plain strings compares the paths component by component.
void append_component_key(std::string& key, NativeView component) {
    key.push_back('\0');
    key += platform::comparison_key(component);
}

std::string lower_suffix_of_name(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    // Every accepted suffix is ASCII, so ASCII lower-casing is all the comparison needs.
    return text::ascii_lower(name.substr(dot));
}

bool is_output_folder_name(const fs::path::string_type& name) {
    return platform::utf8_from_native(name) == DEFAULT_OUTPUT_SUBDIR;
}

bool is_supported_name(std::string_view name) { return format_of_extension(lower_suffix_of_name(name)).has_value(); }

// Outputs are named with their format's extension, so a file of a format the program only reads
// cannot be one and is not opened to look.
bool is_own_output(const fs::path::string_type& path, const fs::path::string_type& name) {
    const std::optional<ImageFormat> format = format_of_extension(lower_suffix_of_name(platform::utf8_from_native(name)));
    return format && format_row(*format).write != nullptr && written_by_this_program(path);
}

std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    if (error) return std::nullopt;
    return result;
}

fs::path::string_type joined(const fs::path::string_type& folder, const fs::path::string_type& name) {
    const NativeView separators = platform::path_separators();
    const bool needs_separator = folder.empty() || separators.find(folder.back()) == NativeView::npos;
    fs::path::string_type path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (needs_separator) path.push_back(separators.front());
    path += name;
    return path;
}

// Separators spelled the preferred way, as make_preferred spells them, then compared the way the
// system compares names.
std::string identity_key(fs::path::string_type text) {
    std::replace(text.begin(), text.end(), fs::path::value_type('/'), fs::path::preferred_separator);
    return platform::comparison_key(text);
}

// The run's output folder, recognised in resolved paths by their identity keys. Empty when the
// folder is not known.
class OutputFolder {
public:
    explicit OutputFolder(const fs::path& folder) {
        if (folder.empty()) return;
        std::error_code error;
        const fs::path absolute = fs::absolute(folder, error);
        if (error) return;
        fs::path resolved = fs::weakly_canonical(absolute, error);
        if (error) return;
        key_ = identity_key(resolved.make_preferred().native());
    }

    [[nodiscard]] bool is(const fs::path::string_type& resolved_folder) const {
        return !key_.empty() && identity_key(resolved_folder) == key_;
    }

private:
    std::string key_;
};

// The files in first-come order, each once. Identity keys are taken only when a file may repeat
// one already listed: the plain entries of one walk cannot repeat each other.
class FileCollector {
public:
    // A file that may repeat any listed one; `added_folder` is empty for a file added directly.
    void add(fs::path resolved_path, const fs::path& added_folder) {
        index_listed();
        resolved_path.make_preferred();
        if (taken_.insert(identity_key(resolved_path.native())).second) {
            files_.push_back({std::move(resolved_path), added_folder});
        }
    }
    void begin_walk() { index_listed(); }
    // A walked entry that is no link: it can only repeat a file listed before the walk or a
    // link's target, all of which are indexed.
    void add_walked(fs::path::string_type resolved_path, const fs::path& added_folder) {
        if (!taken_.empty() && taken_.contains(identity_key(resolved_path))) return;
        files_.push_back({fs::path(std::move(resolved_path)), added_folder});
    }
    void skip_output_folder(fs::path::string_type folder) {
        if (skipped_keys_.insert(identity_key(folder)).second) skipped_.emplace_back(std::move(folder));
    }
    void skip_own_output() { ++own_outputs_; }
    GatheredFiles take() { return {std::move(files_), std::move(skipped_), own_outputs_, {}}; }

private:
    void index_listed() {
        for (; indexed_ < files_.size(); ++indexed_) taken_.insert(identity_key(files_[indexed_].path.native()));
    }

    std::unordered_set<std::string> taken_;  // the keys of files_[0, indexed_)
    size_t indexed_ = 0;
    std::vector<SourceFile> files_;
    std::unordered_set<std::string> skipped_keys_;
    std::vector<fs::path> skipped_;
    size_t own_outputs_ = 0;
};

struct OpenFolder {
    fs::path::string_type path;  // resolved
    std::vector<FolderEntry> entries;
    // Reached through a link: its files may repeat any listed one.
    bool through_link;
    size_t next = 0;
};

// One walk of a folder given as input: the folders entered so far (each once, so that links to
// folders cannot loop) and what could not be read or followed.
class FolderWalk {
public:
    FolderWalk(const OutputFolder& output_folder, FileCollector& collector, std::vector<UnusableInput>& unusable)
        : output_folder_(output_folder), collector_(collector), unusable_(unusable) {}

    // Every supported file below `folder`, at any depth, in component order. Earlier runs' output
    // folders are not entered; nothing here throws for the file system's sake.
    void walk(const fs::path& folder) {
        // Walking from the resolved folder makes every entry that is not a link resolved already.
        const std::optional<fs::path> root = resolved(folder);
        if (!root) return;
        collector_.begin_walk();
        added_folder_ = fs::path(*root).make_preferred();
        enter(added_folder_.native(), false);
        // A walk over a huge tree honours a stop: entries are cheap, so a check every so many.
        StopCheckEvery stop_check(1024);
        while (!open_.empty()) {
            stop_check.tick();
            OpenFolder& current = open_.back();
            if (current.next == current.entries.size()) {
                open_.pop_back();
                continue;
            }
            const FolderEntry entry = current.entries[current.next++];
            visit(current, entry);
        }
    }

private:
    // Names sorted within each folder and folders entered where their name falls give component
    // order.
    void enter(fs::path::string_type path, bool through_link) {
        if (!entered_.insert(identity_key(path)).second) return;
        std::error_code error;
        std::vector<FolderEntry> entries = platform::read_folder(path, error);
        if (error) {
            unusable_.push_back({fs::path(std::move(path)), InputKind::unreadable_folder, error});
            return;
        }
        platform::sort_by_name(entries);
        open_.push_back({std::move(path), std::move(entries), through_link});
    }

    // `current` may move when a folder is entered: everything it gives is copied first.
    void visit(const OpenFolder& current, const FolderEntry& entry) {
        if (entry.kind == EntryKind::other) return;
        const bool supported =
            entry.kind != EntryKind::folder && is_supported_name(platform::utf8_from_native(entry.name));
        if (entry.kind == EntryKind::file && !supported) return;
        fs::path::string_type path = joined(current.path, entry.name);
        const bool through_link = current.through_link;
        if (entry.kind == EntryKind::folder) {
            enter_unless_output(std::move(path), entry.name, through_link);
            return;
        }
        if (entry.kind == EntryKind::link) {
            visit_link(std::move(path), entry.name, supported);
            return;
        }
        if (is_own_output(path, entry.name)) {
            collector_.skip_own_output();
        } else if (through_link) {
            collector_.add(fs::path(std::move(path)), added_folder_);
        } else {
            collector_.add_walked(std::move(path), added_folder_);
        }
    }

    void enter_unless_output(fs::path::string_type path, const fs::path::string_type& name, bool through_link) {
        if (is_output_folder_name(name) || output_folder_.is(path)) {
            collector_.skip_output_folder(std::move(path));
            return;
        }
        enter(std::move(path), through_link);
    }

    // A link to a folder is entered at its target; one to a file is taken at its target. A target
    // that is gone is reported only for a name that says image, since nothing else tells what it
    // was meant to be.
    void visit_link(fs::path::string_type path, const fs::path::string_type& name, bool supported) {
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        const bool gone = error == std::errc::no_such_file_or_directory || (!error && !fs::exists(status));
        if (gone || error) {
            if (!gone || supported) unusable_.push_back({fs::path(std::move(path)), InputKind::broken_link, error});
            return;
        }
        if (!fs::is_directory(status) && !(supported && fs::is_regular_file(status))) return;
        std::optional<fs::path> target = resolved(path);
        if (!target) {
            unusable_.push_back({fs::path(std::move(path)), InputKind::broken_link,
                                 std::make_error_code(std::errc::no_such_file_or_directory)});
            return;
        }
        target->make_preferred();
        if (fs::is_directory(status)) {
            enter_unless_output(target->native(), name, true);
        } else if (is_own_output(path, name)) {
            collector_.skip_own_output();
        } else {
            collector_.add(std::move(*target), added_folder_);
        }
    }

    const OutputFolder& output_folder_;
    FileCollector& collector_;
    std::vector<UnusableInput>& unusable_;
    fs::path added_folder_;
    std::vector<OpenFolder> open_;
    std::unordered_set<std::string> entered_;  // identity keys of the folders entered
};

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

std::string path_identity_key(const fs::path& resolved) { return identity_key(resolved.native()); }

namespace {

InputKind classify_input(const fs::path& path) {
    // A NUL would cut the text short in the system call and name some other path.
    const fs::path::string_type& text = path.native();
    if (text.empty() || text.find(fs::path::value_type{}) != fs::path::string_type::npos) return InputKind::missing;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);  // follows links: broken = absent
    if (error || !fs::exists(status)) return InputKind::missing;
    if (fs::is_directory(status)) return InputKind::folder;
    if (!fs::is_regular_file(status)) return InputKind::other;
    return has_supported_suffix(path) ? InputKind::image_file : InputKind::unsupported_file;
}

}  // namespace

GatheredFiles gather_image_files(std::span<const fs::path> inputs, const fs::path& output_folder) {
    const OutputFolder output(output_folder);
    FileCollector collector;
    std::vector<UnusableInput> unusable;
    for (const fs::path& input : inputs) {
        const InputKind kind = classify_input(input);
        switch (kind) {
            case InputKind::image_file:
                if (std::optional<fs::path> file = resolved(input)) collector.add(std::move(*file), {});
                break;
            case InputKind::folder:
                FolderWalk(output, collector, unusable).walk(input);
                break;
            case InputKind::missing:
            case InputKind::unsupported_file:
            case InputKind::other:
            case InputKind::unreadable_folder:
            case InputKind::broken_link:
                unusable.push_back({input, kind});
                break;
        }
    }
    GatheredFiles gathered = collector.take();
    gathered.unusable_inputs = std::move(unusable);
    return gathered;
}

}  // namespace vitrell::batch
