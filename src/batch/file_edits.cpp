/*
 * Lays one file's own settings over the run's options; a file without an entry gets the run's
 * options unchanged.
 */
#include "batch/file_edits.hpp"

namespace vitrell::batch {

bool FileEdits::empty() const { return *this == FileEdits{}; }

ProcessOptions with_edits(ProcessOptions run_options, const FileEdits& edits) {
    if (edits.mode) run_options.mode = *edits.mode;
    if (edits.tolerance) run_options.tolerance = *edits.tolerance;
    if (edits.color) run_options.custom_color = *edits.color;
    // The refinements are replaced as a set: with only `holes` set to true, edges become hard and
    // uneven_background false, whatever the run had.
    if (edits.edges || edits.holes || edits.uneven) {
        run_options.refinements = MatteRefinements{
            .edges = edits.edges.value_or(EdgeMode::hard),
            .clear_holes = edits.holes.value_or(false),
            .uneven_background = edits.uneven.value_or(false),
            .automatic = false,
        };
    }
    // Unlike the settings above, marks are taken over even when empty.
    run_options.marks = edits.marks;
    return run_options;
}

ProcessOptions RunSettings::for_file(const std::filesystem::path& source) const {
    const auto found = edits.find(source);
    return found == edits.end() ? options : with_edits(options, found->second);
}

}  // namespace vitrell::batch
