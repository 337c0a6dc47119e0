#include "batch/output_names.hpp"

#include <string_view>
#include <system_error>

#include "batch/gather.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

fs::path output_path_for(const fs::path& source, const fs::path& out_dir, OutputFormat format) {
    fs::path name = source.stem();
    name += path_from_utf8(output_extension(format));
    return out_dir / name;
}

namespace {

// The folder as the sources are held: absolute, links resolved as far as it exists already, so
// that "." or a link to the sources' own folder is recognised as that folder.
fs::path resolved_folder(const fs::path& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    if (error) return folder;
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

}  // namespace

RunOutputNames::RunOutputNames(std::span<const std::string> sources, const fs::path& out_dir)
    : out_dir_(out_dir), resolved_out_dir_(resolved_folder(out_dir)) {
    for (const std::string& source : sources) taken_.insert(path_identity_key(source));
}

std::string RunOutputNames::key_of(const fs::path& output) const {
    return path_identity_key(path_to_utf8(resolved_out_dir_ / output.filename()));
}

fs::path RunOutputNames::free_path_for(const fs::path& source, OutputFormat format) const {
    const fs::path plain = output_path_for(source, out_dir_, format);
    if (!taken_.contains(key_of(plain))) return plain;
    const fs::path stem = plain.stem();
    const fs::path extension = plain.extension();
    // Ends: each name tried is new and the run has finitely many names taken.
    for (int number = 2;; ++number) {
        fs::path name = stem;
        name += path_from_utf8(" (" + std::to_string(number) + ")");
        name += extension;
        fs::path candidate = out_dir_ / name;
        if (!taken_.contains(key_of(candidate))) return candidate;
    }
}

std::string output_name_family(const fs::path& source) {
    std::string stem = path_to_utf8(source.stem());
    for (;;) {
        const size_t open = stem.rfind(" (");
        if (open == std::string::npos || stem.size() < open + 4 || stem.back() != ')') break;
        const std::string_view digits = std::string_view(stem).substr(open + 2, stem.size() - open - 3);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) break;
        stem.erase(open);
    }
    return path_identity_key(stem);
}

void RunOutputNames::mark_written(const fs::path& output) { taken_.insert(key_of(output)); }

std::vector<fs::path> names_when_all_written(std::span<const std::string> sources, const fs::path& out_dir,
                                             OutputFormat format) {
    RunOutputNames names(sources, out_dir);
    std::vector<fs::path> outputs;
    outputs.reserve(sources.size());
    for (const std::string& source : sources) {
        fs::path output = names.free_path_for(path_from_utf8(source), format);
        names.mark_written(output);
        outputs.push_back(std::move(output));
    }
    return outputs;
}

}  // namespace vitrell::batch
