#include "batch/job_list.hpp"

#include <system_error>
#include <unordered_set>

#include "batch/gather.hpp"
#include "engine/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

// A listed file that has gone since keeps its listed form, so it still guards its place.
fs::path resolved_or_self(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::canonical(path, error);
    return error ? path : result;
}

}  // namespace

JobListChange add_paths(const std::vector<fs::path>& current, std::span<const std::string> inputs,
                        bool replace) {
    std::vector<fs::path> gathered = gather_image_files(inputs);
    if (gathered.empty()) return {false, {}, "未找到可处理的图片文件。"};
    if (replace) {
        const std::string line = "已替换导入，共 " + std::to_string(gathered.size()) + " 个文件。";
        return {true, std::move(gathered), line};
    }
    std::vector<fs::path> merged = current;
    std::unordered_set<std::string> listed;
    for (const fs::path& file : current) listed.insert(path_identity_key(resolved_or_self(file)));
    size_t added = 0;
    for (fs::path& file : gathered) {
        // Gathered paths come resolved already and each once, so only the listed ones can repeat.
        if (!listed.empty() && listed.contains(path_identity_key(file))) continue;
        merged.push_back(std::move(file));
        ++added;
    }
    const std::string line = "已新增 " + std::to_string(added) + " 个文件，当前共 " +
                             std::to_string(merged.size()) + " 个。";
    return {true, std::move(merged), line};
}

std::string derived_output_dir(const std::vector<fs::path>& files) {
    if (files.empty()) return {};
    fs::path folder = files.front().parent_path() / path_from_utf8(DEFAULT_OUTPUT_SUBDIR);
    return path_to_utf8(folder.make_preferred());
}

}  // namespace vitrell::batch
