#include "platform/win32/command_line.hpp"

#include <windows.h>

#include <string_view>

namespace vitrell::platform {

namespace {

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Quoting that the C runtime's command-line parser undoes exactly: backslashes are literal except
// before a quote, where they and the quote are escaped.
void append_quoted_argument(std::wstring& line, std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

}  // namespace

std::wstring windows_command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    // The program name is parsed by other rules (no escapes), and a Windows path holds no quote.
    std::wstring line = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted_argument(line, wide_from_utf8(argument));
    }
    return line;
}

}  // namespace vitrell::platform
