#pragma once
// vitrell-cli's command line: the options, their values and the help text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/shard.hpp"
#include "engine/process_options.hpp"

namespace vitrell::cli {

extern const std::string_view HELP_TEXT;

struct CliRequest {
    std::string mode{MODE_AUTO};
    std::string threshold = "20";
    std::string output_format = "PNG";
    std::string custom_color = "#FFFFFF";
    std::optional<std::string> output_dir;
    bool quiet = false;  // only errors and the final tally
    std::vector<std::string> paths;
    std::vector<std::string> path_lists;  // files naming further paths, one a line ("-": standard input)
    std::optional<batch::Shard> shard;    // this run's share of the gathered files
};

struct HelpRequest {};
struct VersionRequest {};

struct UsageError {
    std::string message;
};

using ParsedArguments = std::variant<CliRequest, HelpRequest, VersionRequest, UsageError>;

ParsedArguments parse_arguments(std::span<const std::string> arguments);

}  // namespace vitrell::cli
