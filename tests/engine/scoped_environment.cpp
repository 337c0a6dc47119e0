/*
 * Scope guards that change an environment variable or the working directory and restore the
 * earlier state on destruction, plus a writer of runnable bash scripts.
 */
#include "scoped_environment.hpp"

#include <stdlib.h>

#include "support/temp_dir.hpp"

namespace vitrell::testing {

namespace fs = std::filesystem;

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
    // Copied before setenv, which may invalidate the pointer; a variable that was unset leaves
    // previous_ empty and is unset again later.
    if (const char* previous = ::getenv(name_.c_str())) previous_ = previous;
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedCurrentFolder::ScopedCurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    // The error_code overload keeps this destructor from throwing.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

void write_script(const fs::path& file, const std::string& body) {
    write_file(file, "#!/bin/bash\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace vitrell::testing
