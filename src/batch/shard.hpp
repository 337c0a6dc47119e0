#pragma once
// Dividing one batch between several runs (machines, scheduler array tasks): every run is given
// the same inputs and its own shard K of N, and takes a fixed, disjoint share of the gathered
// files; the N shares together are the whole list.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/source_file.hpp"

namespace vitrell::batch {

// Shard `index` of `count`, counted from 0 as scheduler array indexes are: 0 <= index < count.
struct Shard {
    size_t index = 0;
    size_t count = 1;
    friend bool operator==(const Shard&, const Shard&) = default;
};

struct ShardError {
    std::string message;
};

// Reads "K/N" (both decimal, K from 0 to N-1); a message saying what is wrong otherwise.
[[nodiscard]] std::variant<Shard, ShardError> parse_shard(std::string_view text);

// The list in the order shares are dealt from: component order of the resolved paths, so that the
// same files given in any order, on any machine, are dealt alike.
[[nodiscard]] std::vector<SourceFile> sharing_order(std::span<const SourceFile> files);

// Whether the file at `position` of the sharing order falls to `shard`: files are dealt in turn,
// so that a folder of large photos is spread over every shard.
[[nodiscard]] constexpr bool shard_holds(const Shard& shard, size_t position) {
    return position % shard.count == shard.index;
}

// The files of `ordered` (in sharing order) that `shard` holds, in that order.
[[nodiscard]] std::vector<SourceFile> files_of_shard(std::span<const SourceFile> ordered, const Shard& shard);

}  // namespace vitrell::batch
