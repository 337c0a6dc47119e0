/*
 * Opens a path through the Windows shell and throws when the shell refuses.
 */
#include "ui/desktop_open.hpp"

#include <windows.h>
#include <shellapi.h>

#include "platform/system_failure.hpp"

namespace vitrell::ui {

void open_with_desktop(const std::filesystem::path& target) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // The result is a status number in the shape of a handle; above 32 means success.
    if (reinterpret_cast<INT_PTR>(result) <= 32) throw system_failure(target, last_system_error());
}

}  // namespace vitrell::ui
