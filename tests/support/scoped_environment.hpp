#pragma once
// Process-wide settings a test changes for its own duration only.

#include <filesystem>
#include <optional>
#include <string>

namespace vitrell::testing {

class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::string name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// Writes an executable script (first line "#!/bin/bash").
void write_script(const std::filesystem::path& file, const std::string& body);

}  // namespace vitrell::testing

// Tests whose stand-in programs are such scripts skip where no shell runs them.
#ifdef _WIN32
#define SKIP_WHERE_SCRIPTS_CANNOT_RUN() \
    GTEST_SKIP() << "the stand-in programs of this test are bash scripts, which Windows cannot run"
#else
#define SKIP_WHERE_SCRIPTS_CANNOT_RUN() static_cast<void>(0)
#endif
