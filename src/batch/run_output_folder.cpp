/*
 * Creates the folders a run writes into and puts the user's wording before the system's reason;
 * the run's own folder reports failure as a value, a subfolder by throwing.
 */
#include "batch/run_output_folder.hpp"

#include <stdexcept>
#include <system_error>

#include "platform/output_folder.hpp"
#include "platform/system_failure.hpp"

namespace vitrell::batch {

std::optional<OutputFolderFailure> make_run_output_folder(const std::filesystem::path& folder) {
    try {
        create_output_folder(folder);
    } catch (const std::runtime_error& error) {
        return OutputFolderFailure{"无法创建输出目录：" + std::string(error.what())};
    }
    // A separate try, so that a folder that exists but refuses files gets its own wording.
    try {
        check_folder_writable(folder);
    } catch (const std::runtime_error& error) {
        return OutputFolderFailure{"无法写入输出目录：" + std::string(error.what())};
    }
    return std::nullopt;
}

void make_output_subfolder(const std::filesystem::path& out_dir, const std::filesystem::path& subfolder) {
    const std::filesystem::path folder = out_dir / subfolder;
    try {
        std::error_code error;
        if (!std::filesystem::is_directory(out_dir, error)) {
            // A plain file at `out_dir` is not a directory, yet the query itself succeeds and
            // leaves `error` empty, so a reason has to be supplied.
            throw system_failure(out_dir, error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
        }
        create_output_folder(folder);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error("无法创建输出子文件夹：" + std::string(error.what()));
    }
}

}  // namespace vitrell::batch
