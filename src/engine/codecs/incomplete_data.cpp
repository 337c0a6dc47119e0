#include "engine/codecs/incomplete_data.hpp"

#include <string>

namespace vitrell {

std::runtime_error no_first_row(std::string_view format, std::string_view cause) {
    std::string message(format);
    message += " 数据不完整：";
    if (cause.empty()) {
        message += "文件在第一行图像数据之前就结束了";
    } else {
        message += "第一行图像数据之前就出错（";
        message += cause;
        message += "）";
    }
    return std::runtime_error(message);
}

}  // namespace vitrell
