/*
 * Turns an error code and the path it concerns into one line of text for the user. The code is
 * sorted into a common failure, by the system's own numbering first and the portable one second,
 * and the result picks the Chinese words. The system's message follows in brackets either way, so
 * a code that fits no common failure still tells its cause.
 */
#include "platform/system_failure.hpp"

#include <optional>
#include <string_view>

#include "platform/utf8_path.hpp"

namespace vitrell {

namespace {

using platform::CommonFailure;

std::optional<CommonFailure> common_failure(std::error_code error) {
    // Asked first, since the native table keeps a write-protected disk apart from refused access,
    // which a library's mapping to std::errc may not.
    if (const std::optional<CommonFailure> native = platform::common_native_failure(error)) return native;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return CommonFailure::no_permission;
    }
    if (error == std::errc::no_space_on_device) return CommonFailure::disk_full;
    if (error == std::errc::read_only_file_system) return CommonFailure::read_only;
    if (error == std::errc::no_such_file_or_directory) return CommonFailure::not_found;
    return std::nullopt;
}

std::string_view words_for(CommonFailure failure) {
    switch (failure) {
        case CommonFailure::no_permission: return "没有权限";
        case CommonFailure::disk_full: return "磁盘空间不足";
        case CommonFailure::read_only: return "磁盘或文件系统只读";
        case CommonFailure::not_found: return "文件或文件夹不存在";
    }
    // Reached only by a value outside the enum, as the switch covers its four names.
    return {};
}

}  // namespace

std::string system_reason(std::error_code error) {
    std::string own_text = error.message();
    const std::optional<CommonFailure> common = common_failure(error);
    return std::string(common ? words_for(*common) : "系统错误") + "（" + own_text + "）";
}

std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error) {
    return std::runtime_error(path_to_utf8(subject) + ": " + system_reason(error));
}

}  // namespace vitrell
