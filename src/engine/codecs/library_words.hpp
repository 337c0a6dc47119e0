#pragma once
// A codec library's complaint as the user reads it: the program's own Chinese words first, the
// library's (English) words kept in brackets for a bug report,
// "JPEG 文件无法解码（Bogus Huffman table definition）".

#include <string>
#include <string_view>

namespace vitrell {

[[nodiscard]] inline std::string with_library_words(std::string_view words, std::string_view library_words) {
    std::string text(words);
    if (!library_words.empty()) text.append("（").append(library_words).append("）");
    return text;
}

}  // namespace vitrell
