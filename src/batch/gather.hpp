#pragma once
// Turning the paths a user picked or dropped into the job list's files.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/source_file.hpp"

namespace vitrell::batch {

inline constexpr std::string_view DEFAULT_OUTPUT_SUBDIR = "透明输出";

// The lower-cased suffix of the last component (from its last dot), or empty: a name that
// begins with its only dot has none.
[[nodiscard]] std::string lower_suffix(const std::filesystem::path& path);
// A suffix that is an extension of a format the program reads, in any letter case.
[[nodiscard]] bool has_supported_suffix(const std::filesystem::path& path);

// Component-by-component order (case-insensitive on Windows): F/a/x.png before F/b.png.
[[nodiscard]] bool path_component_less(const std::filesystem::path& a, const std::filesystem::path& b);
// A text whose plain string order is that order, for sorting many paths with one key each.
[[nodiscard]] std::string component_order_key(const std::filesystem::path& path);

// Same file after resolving (on Windows regardless of letter case and of the separators spelled).
[[nodiscard]] std::string path_identity_key(const std::filesystem::path& resolved);

// What an input path names, as gathering sees it.
enum class InputKind {
    missing,           // nothing there (a broken link included), or no usable path text
    folder,
    image_file,        // a file with a supported suffix
    unsupported_file,  // a file with any other suffix
    other,             // neither file nor folder (a device, a socket, ...)
    unreadable_folder,  // a folder, given or met in a walk, whose entries cannot be read
    broken_link,        // a link met in a walk that cannot be followed
};

struct UnusableInput {
    std::filesystem::path path;
    InputKind kind;  // missing, unsupported_file, other, unreadable_folder or broken_link
    std::error_code error{};  // the system's reason, for an unreadable folder or a broken link
};

struct GatheredFiles {
    std::vector<SourceFile> files;  // each with the input folder whose walk found it
    // Output folders of earlier runs met below a walked folder and not entered, each once.
    std::vector<std::filesystem::path> skipped_output_folders;
    // The program's own outputs met in walked folders and left out.
    size_t skipped_own_outputs = 0;
    // The inputs that name neither a folder nor a supported image file, and the folders and links
    // met in walks that could not be read or followed, in the order met.
    std::vector<UnusableInput> unusable_inputs;
};

// The supported image files named by `inputs`, folders walked recursively in component order, each
// resolved (absolute, links followed) and in the system's own form, each file once, first place
// kept. Links to folders are followed, and every folder is entered once, so that links cannot
// make a loop. A folder that cannot be read, and a link that cannot be followed (one with an image
// suffix whose target is gone, or any whose target cannot be reached), are unusable inputs. A
// folder named DEFAULT_OUTPUT_SUBDIR below a walked folder holds an earlier run's results and is
// not entered; one named as an input is walked like any other. So is the run's `output_folder`
// (empty: not known yet) below a walked folder. In every walked folder the files the program wrote
// (written_by_this_program) are left out, wherever an earlier run put them, so that a run never
// takes its own outputs as sources; a file named as an input is taken as the user named it. A stop
// requested through the token in force (platform/stop_scope.hpp) ends a walk midway with
// OperationStopped.
[[nodiscard]] GatheredFiles gather_image_files(std::span<const std::filesystem::path> inputs,
                                               const std::filesystem::path& output_folder = {});

}  // namespace vitrell::batch
