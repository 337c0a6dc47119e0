/*
 * Swaps an environment variable or the current folder in a constructor and puts the old state back
 * in the destructor. Both belong to the whole process, so overlapping objects must end in reverse
 * order, as nested scopes do. A variable that was not set is remembered as nullopt and removed
 * again.
 */
#include "support/scoped_environment.hpp"

#include <stdlib.h>

#include "platform/utf8_path.hpp"
#include "support/temp_dir.hpp"

namespace vitrell::testing {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// The C runtime's wide environment, which the program reads on Windows; texts are UTF-8 here.
std::optional<std::string> get_variable(const std::string& name) {
    const wchar_t* value = ::_wgetenv(path_from_utf8(name).c_str());
    if (value == nullptr) return std::nullopt;
    return path_to_utf8(value);
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
    // An empty value removes the variable on Windows.
    ::_wputenv_s(path_from_utf8(name).c_str(), value ? path_from_utf8(*value).c_str() : L"");
}
#else
std::optional<std::string> get_variable(const std::string& name) {
    const char* value = ::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    // Copied into a string, because a later setenv may invalidate the pointer from getenv.
    return value;
}

void set_variable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}
#endif

}  // namespace

// Reads name_, since `name` has been moved from by then; this relies on name_ being declared
// before previous_.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)), previous_(get_variable(name_)) {
    set_variable(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { set_variable(name_, previous_); }

ScopedCurrentFolder::ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    // The error_code overload keeps the destructor from throwing, for instance when the old folder
    // is gone.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

void write_script(const fs::path& file, const std::string& body) {
    write_file(file, "#!/bin/bash\n" + body + "\n");
    // Replaces the mode with 0750.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace vitrell::testing
