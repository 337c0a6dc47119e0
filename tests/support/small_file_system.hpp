#pragma once
// A tiny tmpfs mounted over a fresh folder, for tests of what happens when a disk fills up. Mounting
// needs root (and a system that allows it); tests skip themselves when it is not available.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.hpp"

namespace vitrell::testing {

class SmallFileSystem {
public:
    // Mounts a tmpfs of `bytes` over a new folder; nullptr with `why_not` filled when it cannot.
    static std::unique_ptr<SmallFileSystem> mount(uint64_t bytes, std::string& why_not);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

    // Fills the remaining space with a filler file until writing fails for lack of space.
    void fill_up() const;

private:
    SmallFileSystem() = default;
    TempDir folder_;
};

}  // namespace vitrell::testing
