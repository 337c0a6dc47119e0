/*
 * Ties a folder on disk to the lifetime of one object.
 */
#include "platform/temp_folder.hpp"

#include <system_error>

#include "platform/system/temp_folder.hpp"

namespace vitrell {

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view name_prefix)
    : path_(platform::make_unique_folder(platform::system_temp_folder(), name_prefix)) {}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code reports file system failures without throwing, as a
    // destructor must not throw.
    fs::remove_all(path_, ignored);
}

}  // namespace vitrell
