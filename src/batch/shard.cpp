/*
 * Parses a "K/N" shard and picks the files that belong to it. sharing_order sorts the gathered
 * files by a key made from their paths, and files_of_shard then deals them out by position.
 * Separate runs agree on their shares only if they deal from the same sorted list, so the sorting
 * has to come first.
 */
#include "batch/shard.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <tuple>
#include <utility>

#include "batch/gather.hpp"

namespace vitrell::batch {

namespace {

// A plain decimal number: digits only, no sign, no blanks, within size_t.
std::optional<size_t> decimal(std::string_view text) {
    // all_of is true for an empty text, hence the separate test for it.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still exceed size_t, which from_chars reports as an error.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::variant<Shard, ShardError> parse_shard(std::string_view text) {
    const std::string given(text);
    const size_t slash = text.find('/');
    const std::optional<size_t> index = slash == std::string_view::npos ? std::nullopt : decimal(text.substr(0, slash));
    // Everything after the first slash must be a number, so "1/2/3" fails on "2/3".
    const std::optional<size_t> count = slash == std::string_view::npos ? std::nullopt : decimal(text.substr(slash + 1));
    if (!index || !count) {
        return ShardError{"分片格式不正确：“" + given + "” 应写成 K/N，例如 0/4（K 从 0 数起）"};
    }
    // Must come before the range message, where 0 - 1 would wrap around, and keeps shard_holds
    // from taking a remainder by zero.
    if (*count == 0) return ShardError{"分片总数不能为 0：" + given};
    if (*index >= *count) {
        return ShardError{"分片序号超出范围：" + given + "（K 从 0 数起，共 " + std::to_string(*count) +
                          " 片时应在 0 到 " + std::to_string(*count - 1) + " 之间）"};
    }
    return Shard{*index, *count};
}

std::vector<SourceFile> sharing_order(std::span<const SourceFile> files) {
    std::vector<std::pair<std::string, SourceFile>> keyed;
    keyed.reserve(files.size());
    // Keys are made once per file here, not again at each comparison of the sort.
    for (const SourceFile& file : files) keyed.emplace_back(component_order_key(file.path), file);
    // Paths whose keys are equal (differing in letter case on Windows) follow their spelling.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.path.native()) < std::tie(b.first, b.second.path.native());
    });
    std::vector<SourceFile> ordered;
    ordered.reserve(keyed.size());
    for (auto& [key, file] : keyed) ordered.push_back(std::move(file));
    return ordered;
}

std::vector<SourceFile> files_of_shard(std::span<const SourceFile> ordered, const Shard& shard) {
    std::vector<SourceFile> files;
    for (size_t position = 0; position < ordered.size(); ++position) {
        // Shard 1 of 3 takes positions 1, 4, 7 and so on. Shares differ by one file at most, and a
        // shard may be empty when there are fewer files than shards.
        if (shard_holds(shard, position)) files.push_back(ordered[position]);
    }
    return files;
}

}  // namespace vitrell::batch
