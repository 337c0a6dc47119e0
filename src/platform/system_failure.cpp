#include "platform/system_failure.hpp"

#include "platform/utf8_path.hpp"

namespace vitrell {

std::runtime_error system_failure(const std::filesystem::path& subject, std::error_code error) {
    return std::runtime_error(path_to_utf8(subject) + ": " + error.message());
}

}  // namespace vitrell
