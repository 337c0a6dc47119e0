#pragma once
// Where the running program lives: installed from its package, or run from a build of its source tree.
// The ImageMagick search and the settings file both choose their folders from this.

#include <filesystem>
#include <optional>

namespace vitrell {

struct ProgramFolders {
    // True for an installed program; false for a build started from its own build tree.
    bool packaged = true;
    // Packaged: the package's resource folder when it has one (not link-resolved).
    std::optional<std::filesystem::path> resource_dir;
    // Packaged: the executable's folder, links resolved.
    std::filesystem::path executable_dir;
    // Unpackaged: the source tree's root folder, links resolved.
    std::filesystem::path source_dir;
};

// Worked out from the running executable's location each time it is called.
ProgramFolders current_program_folders();

// The folder the program takes its own resources from: the resource folder of a package
// (or the executable's folder when the package has none), the source folder otherwise.
std::filesystem::path program_resource_dir(const ProgramFolders& folders);

}  // namespace vitrell
