#include "batch/output_names.hpp"

#include <system_error>
#include <utility>

#include "batch/gather.hpp"
#include "engine/codecs/format_table.hpp"
#include "platform/system/file_names.hpp"
#include "platform/utf8_path.hpp"

namespace vitrell::batch {

namespace fs = std::filesystem;

namespace {

// Room kept for " (n)" and the longest extension when sources are put into name families: every
// name a family's members are offered starts with the family's stem cut to this.
constexpr size_t FAMILY_STEM_UNITS = platform::MAX_NAME_UNITS - 17;

// `stem` followed by `ending` (" (n)" and the extension, or the extension), the stem cut at a
// character where the whole would pass the system's limit on one name.
fs::path name_within_limit(const fs::path& stem, const fs::path::string_type& ending) {
    const size_t room = ending.size() < platform::MAX_NAME_UNITS ? platform::MAX_NAME_UNITS - ending.size() : 0;
    fs::path::string_type name = platform::cut_at_character(stem.native(), room);
    name += ending;
    return fs::path(std::move(name));
}


// Where a " (n)" that ends `stem` begins, n being one or more decimal digits; npos without one.
size_t number_suffix_start(const fs::path::string_type& stem) {
    using Unit = fs::path::value_type;
    if (stem.empty() || stem.back() != Unit(')')) return fs::path::string_type::npos;
    size_t digits = stem.size() - 1;
    while (digits > 0 && stem[digits - 1] >= Unit('0') && stem[digits - 1] <= Unit('9')) --digits;
    if (digits == stem.size() - 1 || digits < 2 || stem[digits - 1] != Unit('(') || stem[digits - 2] != Unit(' ')) {
        return fs::path::string_type::npos;
    }
    return digits - 2;
}

}  // namespace

fs::path output_path_for(const fs::path& source, const fs::path& out_dir, OutputFormat format) {
    return out_dir / name_within_limit(source.stem(), path_from_utf8(output_extension(format)).native());
}

fs::path output_subfolder(const SourceFile& source, bool keep_folders) {
    return keep_folders ? kept_subfolder(source) : fs::path();
}

RunOutputNames::RunOutputNames(std::span<const SourceFile> sources, const fs::path& out_dir, bool keep_folders)
    : out_dir_(out_dir), resolved_out_dir_(resolved_path(out_dir)), keep_folders_(keep_folders) {
    for (const SourceFile& source : sources) {
        taken_.insert(path_identity_key(source.path));
        // Every folder on the way down, so that an output beside it does not take its name.
        fs::path folder = resolved_out_dir_;
        for (const fs::path& component : output_subfolder(source, keep_folders_)) {
            folder /= component;
            taken_.insert(path_identity_key(folder));
        }
    }
}

// Outputs lie below out_dir_ by plain names, so their part past it is found by the names alone.
std::string RunOutputNames::key_of(const fs::path& output) const {
    return path_identity_key(resolved_out_dir_ / output.lexically_relative(out_dir_));
}

fs::path RunOutputNames::free_path_for(const SourceFile& source, OutputFormat format) const {
    const fs::path folder = out_dir_ / output_subfolder(source, keep_folders_);
    const fs::path plain = output_path_for(source.path, folder, format);
    if (!taken_.contains(key_of(plain))) return plain;
    const fs::path stem = source.path.stem();
    const std::string extension(output_extension(format));
    // Names are only ever taken, so the numbers found taken for a name stay taken: the search goes
    // on where it last stopped, and a run with many files of one name stays linear.
    int& number = first_number_maybe_free_.try_emplace(key_of(plain), 2).first->second;
    // Ends: each name tried is new and the run has finitely many names taken.
    for (;; ++number) {
        const fs::path ending = path_from_utf8(" (" + std::to_string(number) + ")" + extension);
        fs::path candidate = folder / name_within_limit(stem, ending.native());
        if (!taken_.contains(key_of(candidate))) return candidate;
    }
}

std::string output_name_family(const SourceFile& source, bool keep_folders) {
    fs::path::string_type stem = source.path.stem().native();
    for (size_t start = number_suffix_start(stem); start != fs::path::string_type::npos;
         start = number_suffix_start(stem)) {
        stem.erase(start);
    }
    // A NUL parts the folder from the stem, as neither holds one. The system's comparison of names
    // is all their identity needs: the folder is relative and plain.
    return platform::comparison_key(output_subfolder(source, keep_folders).native()) + '\0' +
           platform::comparison_key(platform::cut_at_character(std::move(stem), FAMILY_STEM_UNITS));
}

void RunOutputNames::mark_written(const fs::path& output) { taken_.insert(key_of(output)); }

std::vector<fs::path> names_when_all_written(std::span<const SourceFile> sources, const fs::path& out_dir,
                                             OutputFormat format, bool keep_folders) {
    RunOutputNames names(sources, out_dir, keep_folders);
    std::vector<fs::path> outputs;
    outputs.reserve(sources.size());
    for (const SourceFile& source : sources) {
        fs::path output = names.free_path_for(source, format);
        names.mark_written(output);
        outputs.push_back(std::move(output));
    }
    return outputs;
}

}  // namespace vitrell::batch
