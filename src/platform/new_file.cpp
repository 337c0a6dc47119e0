#include "platform/system/new_file.hpp"

namespace vitrell::platform {

NewFileOutcome write_new_file(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    NewFile file(path);
    if (file.creation_error()) return {file.creation_error(), false};
    if (const std::error_code error = file.write(bytes)) return {error, true};
    return {file.finish(), true};
}

}  // namespace vitrell::platform
