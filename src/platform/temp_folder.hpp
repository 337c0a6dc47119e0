#pragma once
// A uniquely named folder in the system's temporary folder, removed with its content when the owner
// goes out of scope.

#include <filesystem>
#include <string_view>

namespace vitrell {

class TempFolder {
public:
    // Throws with the operating system's message when the folder cannot be made.
    explicit TempFolder(std::string_view name_prefix);
    ~TempFolder();  // failures to remove are swallowed: nothing useful can be done about them here
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vitrell
