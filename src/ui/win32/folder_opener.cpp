/*
 * Shows a folder by handing it to the Windows shell, with a refusal raised as an exception.
 */
#include "ui/folder_opener.hpp"

#include <windows.h>
#include <shellapi.h>

#include "engine/system_failure.hpp"

namespace vitrell::ui {

void open_in_file_manager(const std::filesystem::path& folder) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports failure by a value of 32 or less, not by null.
    if (reinterpret_cast<INT_PTR>(result) <= 32) throw system_failure(folder, last_system_error());
}

}  // namespace vitrell::ui
