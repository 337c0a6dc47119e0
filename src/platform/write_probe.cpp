/*
 * Tests a folder by really creating a randomly named file in it and handing back the error of that
 * attempt.
 */
#include "platform/write_probe.hpp"

#include "platform/random_token.hpp"
#include "platform/system/new_file.hpp"

namespace vitrell::platform {

namespace fs = std::filesystem;

std::error_code folder_write_error(const fs::path& folder) {
    const fs::path probe = folder / ("." + random_token() + ".probe");
    const NewFileOutcome outcome = write_new_file(probe, {});
    if (outcome.created) {
        // A failed removal leaves the answer alone, since the folder did take the file.
        std::error_code ignored;
        fs::remove(probe, ignored);
    }
    return outcome.error;
}

}  // namespace vitrell::platform
