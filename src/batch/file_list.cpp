#include "batch/file_list.hpp"

#include "text/utf8.hpp"

namespace vitrell::batch {

namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

bool starts_with_utf16_mark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

std::variant<std::vector<std::string>, FileListError> paths_in_list(std::string_view bytes,
                                                                   std::string_view list_name) {
    const std::string name(list_name);
    if (starts_with_utf16_mark(bytes)) return FileListError{"文件列表 " + name + " 是 UTF-16 编码，请存为 UTF-8"};
    if (bytes.starts_with(UTF8_MARK)) bytes.remove_prefix(UTF8_MARK.size());
    std::vector<std::string> paths;
    size_t line_number = 0;
    while (!bytes.empty()) {
        ++line_number;
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (is_blank(line)) continue;
        if (text::valid_utf8(line) != line) {
            return FileListError{"文件列表 " + name + " 第 " + std::to_string(line_number) + " 行不是有效的 UTF-8"};
        }
        paths.emplace_back(line);
    }
    return paths;
}

}  // namespace vitrell::batch
