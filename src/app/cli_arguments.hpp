#pragma once
// vitrell-cli's command line: the options, their values and the help text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/option_texts.hpp"
#include "batch/run_options.hpp"
#include "batch/shard.hpp"
#include "engine/options.hpp"

namespace vitrell::cli {

// What --help prints. The formats it names are the format table's.
[[nodiscard]] std::string help_text();

// The suffixes of the files the program reads, as the help and the messages list them:
// ".bmp .jpg .jpeg ...".
[[nodiscard]] std::string image_suffixes_text();

// The mode, the format, the edge mode and the compression are chosen from fixed words, so they arrive typed; the
// tolerance, the colours, the margin, the canvas and the quality are read by the same reading as
// the window's fields.
struct CliRequest {
    Mode mode = DEFAULT_MODE;
    std::string tolerance = std::to_string(DEFAULT_TOLERANCE.level());
    OutputFormat output_format = DEFAULT_OUTPUT_FORMAT;
    std::string custom_color = batch::hex_color_text(DEFAULT_CUSTOM_COLOR);
    // --edges, --holes and --uneven as given, or the automatic choice of --refine auto.
    MatteRefinements refinements{};
    std::optional<batch::RefineChoice> refine;  // --refine as given
    batch::OutputFields output{};
    bool quality_given = false;  // a format that takes none says it was passed over
    std::optional<std::string> output_dir;
    bool quiet = false;  // only errors and the final tally
    std::vector<std::string> paths;
    std::vector<std::string> path_lists;  // files naming further paths, one a line ("-": standard input)
    std::optional<batch::Shard> shard;    // this run's share of the gathered files
    std::optional<std::string> edits_file;  // files' own settings, over the options above
};

struct HelpRequest {};
struct VersionRequest {};

struct UsageError {
    std::string message;
};

using ParsedArguments = std::variant<CliRequest, HelpRequest, VersionRequest, UsageError>;

[[nodiscard]] ParsedArguments parse_arguments(std::span<const std::string> arguments);

}  // namespace vitrell::cli
