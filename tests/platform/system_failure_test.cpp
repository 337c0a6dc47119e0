/*
 * Checks how system errors are worded for the user: system_reason gives fixed Chinese words with
 * the system's own text after them in full-width brackets, and system_failure puts a path and a
 * colon in front of that. The bracketed part is taken from the error code at run time, so the
 * expectations hold whatever language the system answers in.
 */
#include "platform/system_failure.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vitrell {
namespace {

struct ReasonCase {
    std::error_code error;
    std::string words;  // before the system's own text in brackets
};

void expect_reasons(std::initializer_list<ReasonCase> cases) {
    for (const ReasonCase& c : cases) {
        const std::string own_text = c.error.message();
        // The rows share one assertion line, so a failure names its row by this text.
        SCOPED_TRACE(own_text);
        EXPECT_EQ(system_reason(c.error), c.words + "（" + own_text + "）");
    }
}

TEST(SystemReason, PutsChineseWordsBeforeTheSystemsText) {
    expect_reasons({
        {std::make_error_code(std::errc::permission_denied), "没有权限"},
        {std::make_error_code(std::errc::operation_not_permitted), "没有权限"},
        {std::make_error_code(std::errc::no_space_on_device), "磁盘空间不足"},
        {std::make_error_code(std::errc::read_only_file_system), "磁盘或文件系统只读"},
        {std::make_error_code(std::errc::no_such_file_or_directory), "文件或文件夹不存在"},
        {std::make_error_code(std::errc::not_a_directory), "系统错误"},
        {std::make_error_code(std::errc::io_error), "系统错误"},
    });
}

#ifdef _WIN32
TEST(SystemReason, NamesWindowsOwnCodesForTheCommonFailures) {
    // Puts the raw Windows number in the system category. The codes from make_error_code above are
    // in the generic category, so this table takes the other way into system_reason.
    const auto windows = [](DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); };
    expect_reasons({
        {windows(ERROR_ACCESS_DENIED), "没有权限"},
        {windows(ERROR_DISK_FULL), "磁盘空间不足"},
        {windows(ERROR_HANDLE_DISK_FULL), "磁盘空间不足"},
        {windows(ERROR_WRITE_PROTECT), "磁盘或文件系统只读"},
        {windows(ERROR_FILE_NOT_FOUND), "文件或文件夹不存在"},
        {windows(ERROR_PATH_NOT_FOUND), "文件或文件夹不存在"},
        {windows(ERROR_SHARING_VIOLATION), "系统错误"},
    });
}
#endif

TEST(SystemFailure, JoinsThePathAndTheReason) {
    const std::runtime_error failure =
        system_failure("/nowhere/x.png", std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(std::string(failure.what()),
              "/nowhere/x.png: 没有权限（" + std::make_error_code(std::errc::permission_denied).message() + "）");
}

}  // namespace
}  // namespace vitrell
