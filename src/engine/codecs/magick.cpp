/*
 * Finds an ImageMagick program and runs it as a child process to turn a source image into RGBA
 * pixels. The search yields an optional path, which the caller passes to the conversion; an absent
 * or empty one becomes an error there, not during the search. The conversion goes through a PNG in
 * a temporary folder, which the program's own image reader then decodes. Failures of the child are
 * thrown with one shared prefix and a detail taken from its output or from the time limit.
 */
#include "engine/codecs/magick.hpp"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/codecs/image_readers.hpp"
#include "platform/program_search.hpp"
#include "platform/system/program_search.hpp"
#include "platform/system/child_process.hpp"
#include "platform/temp_folder.hpp"
#include "platform/utf8_path.hpp"
#include "text/white_space.hpp"

namespace vitrell {

namespace fs = std::filesystem;

namespace {

// "/" separates folder levels.
constexpr std::array<std::string_view, 6> MAGICK_NAMES = {
    "magick.exe", "magick", "ImageMagick/magick.exe", "ImageMagick/magick", "imagemagick/magick.exe",
    "imagemagick/magick"};

constexpr std::string_view NO_MAGICK_MESSAGE = "该 TIFF 无法直接读取，且未找到 ImageMagick。";
constexpr std::string_view MAGICK_FAILED_PREFIX = "ImageMagick 读取 TIFF 失败：";
constexpr std::string_view UNKNOWN_ERROR = "未知错误";

// Order matters here, since the search takes the first hit: a packaged program looks in its
// resource folder before the executable's, an unpackaged one in the source folder before the
// current one.
std::vector<fs::path> candidate_bases(const ProgramFolders& folders) {
    std::vector<fs::path> bases;
    if (folders.packaged) {
        if (folders.resource_dir) bases.push_back(*folders.resource_dir);
        bases.push_back(folders.executable_dir);
    } else {
        bases.push_back(folders.source_dir);
        std::error_code error;
        // On failure this overload returns an empty path instead of throwing, and
        // magick_candidate_paths skips it.
        bases.push_back(fs::current_path(error));
    }
    return bases;
}

// Standard error when it holds anything at all (even only blanks), else standard output.
std::string failure_detail(const platform::ChildOutcome& outcome) {
    const std::string& chosen = outcome.standard_error.empty() ? outcome.standard_output : outcome.standard_error;
    // The view points into the outcome's string, so the result is copied before returning.
    const std::string_view detail = text::trim_ascii_white_space(chosen);
    return std::string(detail.empty() ? UNKNOWN_ERROR : detail);
}

// Whole seconds are shown as seconds, anything else in milliseconds: 300000 gives "300 秒", 1500
// gives "1500 毫秒".
std::string timeout_detail(std::chrono::milliseconds limit) {
    const std::string duration = limit.count() % 1000 == 0 ? std::to_string(limit.count() / 1000) + " 秒"
                                                           : std::to_string(limit.count()) + " 毫秒";
    return "运行超过 " + duration + " 仍未结束，已强制终止";
}

}  // namespace

// Each usable base gives 6 names times 2 places, so two bases make 24 paths and one makes 12.
std::vector<fs::path> magick_candidate_paths(const ProgramFolders& folders) {
    std::vector<fs::path> candidates;
    for (const fs::path& base : candidate_bases(folders)) {
        // An unknown folder would otherwise turn every candidate into one under the current folder.
        if (base.empty()) continue;
        for (std::string_view name : MAGICK_NAMES) {
            candidates.push_back((base / path_from_utf8(name)).make_preferred());
            candidates.push_back((base / "tools" / path_from_utf8(name)).make_preferred());
        }
    }
    return candidates;
}

std::optional<fs::path> find_magick(const ProgramFolders& folders) {
    for (const fs::path& candidate : magick_candidate_paths(folders)) {
        std::error_code error;
        // With the error code, a candidate that cannot be examined counts as absent and the search
        // goes on.
        if (fs::exists(candidate, error)) return candidate;
    }
    if (std::optional<fs::path> magick = find_on_search_path("magick")) return magick;
    if (const std::optional<std::string_view> converter = platform::imagemagick6_converter_name()) {
        return find_on_search_path(*converter);
    }
    return std::nullopt;
}

// Compares the file name alone, so the folder is irrelevant; false where the platform has no such
// converter name.
bool is_imagemagick6_converter(const fs::path& magick_path) {
    const std::optional<std::string_view> converter = platform::imagemagick6_converter_name();
    return converter && magick_path.filename() == path_from_utf8(*converter);
}

RgbaImage convert_with_magick(const std::optional<fs::path>& magick_path, const fs::path& source,
                              std::chrono::milliseconds time_limit) {
    if (!magick_path || magick_path->empty()) throw std::runtime_error(std::string(NO_MAGICK_MESSAGE));
    const TempFolder folder("transparent_batch_");
    // The PNG32 prefix used below forces an alpha channel, and orientation is applied before
    // -strip discards the metadata that states it.
    const fs::path output = folder.path() / "converted.png";
    // An absolute source keeps ImageMagick from reading a "name:" prefix of a relative name as a coder.
    const std::vector<std::string> arguments = {path_to_utf8(fs::absolute(source)) + "[0]", "-auto-orient", "-strip",
                                                "PNG32:" + path_to_utf8(output)};
    const platform::ChildOutcome outcome = platform::run_child_process(*magick_path, arguments, time_limit);
    // Checked before the exit status, so a killed run is reported as a timeout.
    if (outcome.timed_out) {
        throw std::runtime_error(std::string(MAGICK_FAILED_PREFIX) + timeout_detail(time_limit));
    }
    std::error_code error;
    // A zero exit status is not enough: the output must exist too.
    if (outcome.exit_status != 0 || !fs::exists(output, error)) {
        throw std::runtime_error(std::string(MAGICK_FAILED_PREFIX) + failure_detail(outcome));
    }
    // The folder object is still in scope while the PNG is read.
    return read_image_file(output).rgba;
}

}  // namespace vitrell
