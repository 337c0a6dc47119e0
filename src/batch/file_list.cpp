/*
 * Splits a list's bytes into paths, one per line, or gives a message on the first thing it cannot
 * accept. The stream version only guards the reading, against NUL bytes and overlong lines, then
 * hands all the bytes to paths_in_list, which does the splitting and the UTF-8 check.
 */
#include "batch/file_list.hpp"

#include "text/utf8.hpp"

namespace vitrell::batch {

namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

bool starts_with_utf16_mark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

FileListError utf16_list(std::string_view list_name) {
    return FileListError{"文件列表 " + std::string(list_name) + " 是 UTF-16 编码，请存为 UTF-8"};
}

}  // namespace

std::variant<std::vector<std::string>, FileListError> paths_in_list(std::string_view bytes,
                                                                   std::string_view list_name) {
    const std::string name(list_name);
    if (starts_with_utf16_mark(bytes)) return utf16_list(list_name);
    if (bytes.starts_with(UTF8_MARK)) bytes.remove_prefix(UTF8_MARK.size());
    std::vector<std::string> paths;
    // Blank lines are counted too, so the number in a message matches what an editor shows.
    size_t line_number = 0;
    while (!bytes.empty()) {
        ++line_number;
        const size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        // A last line without "\n" takes all that is left: "a\nb" gives "a", then "b" with `end`
        // at npos. Adding 1 to npos would wrap to 0, remove nothing and loop forever.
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

std::variant<std::vector<std::string>, FileListError> paths_in_list_stream(std::istream& in,
                                                                          std::string_view list_name,
                                                                          size_t longest_line) {
    const std::string name(list_name);
    std::string bytes;
    size_t line_number = 1;
    // Kept across pieces, so a line that spans several reads is measured whole. A "\r" before the
    // line's end counts as well.
    size_t line_length = 0;
    char piece[1 << 16];
    // The last read usually comes up short and fails, yet its bytes are in `piece`; gcount keeps
    // them from being lost.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        const std::string_view read(piece, static_cast<size_t>(in.gcount()));
        for (const char c : read) {
            if (c == '\n') {
                ++line_number;
                line_length = 0;
            } else if (c == '\0') {
                // UTF-16 holds NUL bytes too; its mark says what it is.
                if (starts_with_utf16_mark(bytes.empty() ? read : std::string_view(bytes))) return utf16_list(list_name);
                return FileListError{"文件列表 " + name + " 第 " + std::to_string(line_number) +
                                     " 行含有 NUL 字节：不是文本文件"};
            } else if (++line_length > longest_line) {
                return FileListError{"文件列表 " + name + " 第 " + std::to_string(line_number) + " 行超过 " +
                                     std::to_string(longest_line) + " 字节，比系统允许的最长路径还长"};
            }
        }
        // Appended only after the whole piece has passed the checks.
        bytes.append(read);
    }
    return paths_in_list(bytes, list_name);
}

}  // namespace vitrell::batch
