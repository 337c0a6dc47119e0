#include "engine/codecs/incomplete_data.hpp"

#include <string>

namespace vitrell {

namespace {

// Below this share of the claimed image a file is refused rather than decoded as far as it goes.
constexpr uint64_t LEAST_SHARE_DENOMINATOR = 8;

std::string incomplete(std::string_view format) {
    std::string message(format);
    message += " 数据不完整：";
    return message;
}

}  // namespace

std::runtime_error no_first_row(std::string_view format, std::string_view cause) {
    std::string message = incomplete(format);
    if (cause.empty()) {
        message += "文件在第一行图像数据之前就结束了";
    } else {
        message += "第一行图像数据之前就出错（";
        message += cause;
        message += "）";
    }
    return std::runtime_error(message);
}

void check_fillable_share(std::string_view format, uint64_t fillable, uint64_t claimed, uint32_t width,
                          uint32_t height) {
    // Written so that neither side can overflow: claimed / 8 rounds down, so a share just below
    // an eighth may pass, never one at or above it fail.
    if (fillable >= claimed / LEAST_SHARE_DENOMINATOR) return;
    throw std::runtime_error(incomplete(format) + "文件中的数据不足以填满所声明的 " + std::to_string(width) + "x" +
                             std::to_string(height) + " 图像的八分之一");
}

}  // namespace vitrell
