#pragma once
// The edits file: files' own settings and marked points as UTF-8 JSON, so that the window's fixes
// can be handed to the command line. One entry per source, by its path relative to the edits
// file's folder where the source lies below it, absolute otherwise; every key of an entry is
// optional and its values are the command line's words. Keys this version does not know are
// passed over, so that later versions can add to the file.
//
//   {"version": 1, "files": {"sub/a.png": {"mode": "white", "threshold": 30, "color": "#FFFFFF",
//     "edges": "soft", "holes": true, "uneven": false, "remove_points": [[12, 40]], "keep_points": [[80, 95]]}}}

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "batch/file_edits.hpp"

namespace vitrell::batch {

// The name the window gives the file in a run's output folder.
inline constexpr std::string_view EDITS_FILE_NAME = "vitrell-edits.json";
inline constexpr int EDITS_FILE_VERSION = 1;

// Why a file cannot be used, in one message that names it.
struct EditsFileError {
    std::string message;
    friend bool operator==(const EditsFileError&, const EditsFileError&) = default;
};

// The entries by the sources' absolute paths, resolved as SourceFile::path is (so a run finds them
// by its files' paths); or, for a file that cannot be read, is no JSON, is of another version or
// holds a value of the wrong type or out of range, why.
[[nodiscard]] std::variant<FileEditsMap, EditsFileError> read_edits_file(const std::filesystem::path& file);

// Replaces `file` whole or not at all; entries without settings are left out. Throws
// std::runtime_error with a message that names the file when it cannot be written.
void write_edits_file(const std::filesystem::path& file, const FileEditsMap& edits);

}  // namespace vitrell::batch
