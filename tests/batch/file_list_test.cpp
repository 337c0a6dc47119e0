/*
 * Pins how a list of paths is parsed, first from bytes already in memory and then from a stream
 * with a limit on line length. Both parsers return a variant: the paths on success, or a
 * FileListError whose message names the list and the reason. Refusals are compared as whole
 * messages, so the line number and the wording are part of what is pinned.
 */
#include "batch/file_list.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vitrell::batch {
namespace {

TEST(PathsInList, TakesOnePathALineWhateverTheLineEnds) {
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::string> paths;
    } cases[] = {
        {"LF", "a.png\nb dir\n", {"a.png", "b dir"}},
        {"CRLF", "a.png\r\nb dir\r\n", {"a.png", "b dir"}},
        {"no final line end", "a.png\r\nb dir", {"a.png", "b dir"}},
        {"byte-order mark", "\xEF\xBB\xBF图片/a.png\n", {"图片/a.png"}},
        {"blank lines", "\n\r\n  \t\r\na.png\n\n \nb.png\n\n", {"a.png", "b.png"}},
        {"blanks inside a path kept", " lead.png\ntrail.png \n", {" lead.png", "trail.png "}},
        {"a carriage return only ends a line before LF", "a\rb.png\n", {"a\rb.png"}},
        {"empty", "", {}},
        {"only a mark", "\xEF\xBB\xBF", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = paths_in_list(c.bytes, "list.txt");
        // std::get throws on the wrong alternative, so this has to stop the test before the next
        // line reads the paths.
        ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(parsed)) << c.label;
        EXPECT_EQ(std::get<std::vector<std::string>>(parsed), c.paths) << c.label;
    }
}

TEST(PathsInList, RefusesAListThatIsNotUtf8) {
    const struct {
        // Bytes that hold a NUL are given with their length, since building a string from a bare
        // literal stops at the first NUL. The mark stands in a literal of its own because a hex
        // escape would swallow the 'a' after it as another digit.
        std::string bytes;
        std::string message;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0.\0", 6), "文件列表 列表.txt 是 UTF-16 编码，请存为 UTF-8"},
        {std::string("\xFE\xFF\0a", 4), "文件列表 列表.txt 是 UTF-16 编码，请存为 UTF-8"},
        {"ok.png\n\nb\xB9\xFB.png\n", "文件列表 列表.txt 第 3 行不是有效的 UTF-8"},
        {"\xEF\xBB\xBF\xC3(\n", "文件列表 列表.txt 第 1 行不是有效的 UTF-8"},
    };
    for (const auto& c : cases) {
        const auto parsed = paths_in_list(c.bytes, "列表.txt");
        ASSERT_TRUE(std::holds_alternative<FileListError>(parsed)) << c.message;
        EXPECT_EQ(std::get<FileListError>(parsed).message, c.message);
    }
}

std::variant<std::vector<std::string>, FileListError> read_stream(const std::string& bytes, size_t longest_line) {
    std::istringstream in(bytes);
    return paths_in_list_stream(in, "list.txt", longest_line);
}

TEST(PathsInListStream, ReadsWhatAListFileHoldsAndStopsAtBinaryDataOrAnOverlongLine) {
    // Ten b's meet the limit of 10 exactly and pass; the table below refuses eleven.
    const auto parsed = read_stream("\xEF\xBB\xBF" "a.png\r\n\r\n" + std::string(10, 'b') + "\n", 10);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::string>>(parsed));
    EXPECT_EQ(std::get<std::vector<std::string>>(parsed), (std::vector<std::string>{"a.png", "bbbbbbbbbb"}));
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {std::string("ok.png\n\n\0\0\0", 11), "文件列表 list.txt 第 3 行含有 NUL 字节：不是文本文件"},
        {"ok.png\n" + std::string(11, 'b'), "文件列表 list.txt 第 2 行超过 10 字节，比系统允许的最长路径还长"},
        // UTF-16 is named as such, with or without a path in it.
        {std::string("\xFF\xFE" "a\0", 4), "文件列表 list.txt 是 UTF-16 编码，请存为 UTF-8"},
        {std::string("\xFE\xFF", 2), "文件列表 list.txt 是 UTF-16 编码，请存为 UTF-8"},
    };
    for (const auto& c : cases) {
        const auto refused = read_stream(c.bytes, 10);
        ASSERT_TRUE(std::holds_alternative<FileListError>(refused)) << c.message;
        EXPECT_EQ(std::get<FileListError>(refused).message, c.message);
    }
}

}  // namespace
}  // namespace vitrell::batch
