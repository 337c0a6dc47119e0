/*
 * Turns raw drop data into usable path text in separate stages. parse_drop_paths() works on text
 * alone, while dropped_path() and dropped_output_folder() ask the file system which spelling
 * exists or whether a path is a file. Those lookups use error codes, so a path that cannot be
 * examined counts as not found instead of throwing.
 */
#include "ui/drop_paths.hpp"

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "ui/tcl/tcl_list.hpp"

namespace vitrell::ui {

namespace fs = std::filesystem;

namespace {

// Drop sources wrap paths in braces or quotes; some leave them unbalanced.
std::string_view strip_wrapping(std::string_view item) {
    constexpr std::string_view WRAPPING = "{}\"";
    const size_t first = item.find_first_not_of(WRAPPING);
    // An item made only of braces and quotes becomes empty, and the caller then leaves it out.
    if (first == std::string_view::npos) return {};
    const size_t last = item.find_last_not_of(WRAPPING);
    return item.substr(first, last - first + 1);
}

// On Windows both slashes count; elsewhere the two tests are the same, so a backslash ending a
// name is kept.
bool is_separator(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

}  // namespace

std::vector<std::string> parse_drop_paths(std::string_view data) {
    // "{/a b} /c" splits into "/a b" and "/c". An unbalanced "{/a b" is no list, so it stays whole
    // and loses its brace below.
    std::vector<std::string> items = tcl::split_list(data).value_or(std::vector<std::string>{std::string(data)});
    std::vector<std::string> paths;
    for (const std::string& item : items) {
        const std::string_view path = strip_wrapping(text::trim_white_space(item));
        if (!path.empty()) paths.emplace_back(path);
    }
    return paths;
}

std::optional<std::string> undo_bytewise_decoding(std::string_view path_text) {
    std::string bytes;
    bool has_high_byte = false;
    for (size_t at = 0; at < path_text.size();) {
        const text::CodePoint c = text::decode_utf8_at(path_text, at);
        // Only U+0000..U+00FF can each stand for one byte.
        if (c.length == 0 || c.value > 0xFF) return std::nullopt;
        bytes.push_back(static_cast<char>(c.value));
        has_high_byte = has_high_byte || c.value >= 0x80;
        at += c.length;
    }
    // Pure ASCII would come back unchanged, so it is no repair. U+00C3 U+00A9 gives bytes C3 A9,
    // which spell "é"; a genuine "é" gives the lone byte E9, which is not UTF-8, and yields
    // nothing.
    if (!has_high_byte || text::valid_utf8(bytes) != bytes) return std::nullopt;
    return bytes;
}

std::string dropped_path(std::string_view item) {
    std::error_code ignored;
    // The literal spelling is tried first, so an existing name that merely looks misdecoded is
    // left as it is.
    if (fs::exists(path_from_utf8(item), ignored)) return std::string(item);
    const std::optional<std::string> repaired = undo_bytewise_decoding(item);
    if (repaired && fs::exists(path_from_utf8(*repaired), ignored)) return *repaired;
    return std::string(item);
}

std::string dropped_output_folder(std::string_view path_text) {
    fs::path folder = path_from_utf8(path_text);
    std::error_code ignored;
    if (fs::is_regular_file(folder, ignored)) {
        folder = folder.parent_path();
        // A bare file name has no parent part, so the current folder stands for it.
        if (folder.empty()) folder = ".";
    }
    folder.make_preferred();
    std::string text = path_to_utf8(folder);
    // The root's length is the lower limit for trimming: "/out/" becomes "/out", but "/" and "C:\"
    // keep the separator that makes them roots.
    const size_t root_length = path_to_utf8(folder.root_path()).size();
    while (text.size() > root_length && text.size() > 1 && is_separator(text.back())) text.pop_back();
    return text;
}

}  // namespace vitrell::ui
