#include "platform/system/temp_folder.hpp"

#include <stdlib.h>

#include <string>
#include <utility>

#include "platform/system_failure.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

// Unchecked: when the folder is unusable, creating a folder inside it fails with the system's own
// message about it.
fs::path system_temp_folder() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        const char* value = ::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

fs::path make_unique_folder(const fs::path& parent, std::string_view prefix) {
    std::string pattern = (parent / path_from_utf8(std::string(prefix) + "XXXXXX")).native();
    if (::mkdtemp(pattern.data()) == nullptr) throw system_failure(parent, last_system_error());
    return fs::path(std::move(pattern));
}

}  // namespace vitrell::platform
