/*
 * Computes what adding paths does to the job list and words the log lines for it, leaving the
 * caller's list untouched. Gathering comes first, then its problems and skipped outputs are
 * logged, and only then is the list replaced or merged. Duplicates are found by comparing identity
 * keys of resolved paths, not the paths as spelled. The output folder used by default is derived
 * separately, from the first file of a list.
 */
#include "batch/job_list.hpp"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "batch/gather.hpp"
#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

// A listed file that has gone since keeps its listed form, so it still guards its place.
fs::path resolved_or_self(const fs::path& file) {
    // With an error code, a file that cannot be resolved is reported here instead of throwing.
    std::error_code error;
    fs::path result = fs::canonical(file, error);
    return error ? file : result;
}

}  // namespace

std::string walk_problem_reason(const UnusableInput& input) {
    switch (input.kind) {
        case InputKind::unreadable_folder: return "文件夹无法读取：" + system_reason(input.error);
        case InputKind::broken_link: return "链接无法跟随：" + system_reason(input.error);
        // The empty text is what makes add_paths pass over the other kinds.
        default: return {};
    }
}

std::string skipped_output_folder_line(const fs::path& folder) {
    return "已跳过以前的输出文件夹（其中的结果不再导入）：" + path_to_utf8(folder);
}

std::string skipped_own_outputs_line(size_t count) {
    return "已跳过本程序以前写出的 " + std::to_string(count) + " 个结果（不作为源文件）。";
}

JobListChange add_paths(const std::vector<SourceFile>& current, std::span<const fs::path> inputs, bool replace,
                        const fs::path& output_folder) {
    GatheredFiles gathered = gather_image_files(inputs, output_folder);
    JobListChange change;
    // Missing and unsupported inputs stay silent here, as in every earlier version of the list;
    // what a walk could not reach is said.
    for (const UnusableInput& input : gathered.unusable_inputs) {
        if (std::string reason = walk_problem_reason(input); !reason.empty()) {
            change.log_lines.push_back("无法使用 " + path_to_utf8(input.path) + "：" + reason);
        }
    }
    for (const fs::path& folder : gathered.skipped_output_folders) {
        change.log_lines.push_back(skipped_output_folder_line(folder));
    }
    if (gathered.skipped_own_outputs > 0) {
        change.log_lines.push_back(skipped_own_outputs_line(gathered.skipped_own_outputs));
    }
    if (gathered.files.empty()) {
        change.log_lines.emplace_back("未找到可处理的图片文件。");
        // changed is still false here, so even a replace that finds nothing keeps the current
        // list.
        return change;
    }
    change.changed = true;
    if (replace) {
        // The count must be read before the next line moves the files away.
        change.log_lines.push_back("已替换导入，共 " + std::to_string(gathered.files.size()) + " 个文件。");
        change.files = std::move(gathered.files);
        return change;
    }
    change.files = current;
    std::unordered_set<std::string> listed;
    // Listed files are resolved again because a link may have changed since they were added. Each
    // costs a file system lookup, so this is done once, ahead of the loop.
    for (const SourceFile& file : current) listed.insert(path_identity_key(resolved_or_self(file.path)));
    size_t added = 0;
    for (SourceFile& file : gathered.files) {
        // Gathered paths come resolved already and each once, so only the listed ones can repeat.
        if (!listed.empty() && listed.contains(path_identity_key(file.path))) continue;
        change.files.push_back(std::move(file));
        ++added;
    }
    // With three files listed and two gathered, one of them listed already, this reports 1 added
    // and 4 in all. When every file repeats, it reports 0 added and changed stays true.
    change.log_lines.push_back("已新增 " + std::to_string(added) + " 个文件，当前共 " +
                               std::to_string(change.files.size()) + " 个。");
    return change;
}

fs::path derived_output_dir(std::span<const SourceFile> files) {
    // front() needs at least one file.
    if (files.empty()) return {};
    fs::path folder = files.front().path.parent_path() / path_from_utf8(DEFAULT_OUTPUT_SUBDIR);
    return folder.make_preferred();
}

}  // namespace vitrell::batch
