#include "batch/run_output_folder.hpp"

#include <stdexcept>

#include "platform/output_folder.hpp"

namespace vitrell::batch {

std::optional<OutputFolderFailure> make_run_output_folder(const std::filesystem::path& folder) {
    try {
        create_output_folder(folder);
    } catch (const std::runtime_error& error) {
        return OutputFolderFailure{"无法创建输出目录：" + std::string(error.what())};
    }
    return std::nullopt;
}

}  // namespace vitrell::batch
