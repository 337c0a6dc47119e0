#pragma once
// What the log points out about a file that was written all the same: a result with nothing left
// in it, a source whose data was cut short, a background removal that found no background.

#include <string>
#include <vector>

#include "engine/processor.hpp"

namespace vitrell::batch {

// The notes for one result, in a fixed order; empty when nothing deserves a second look.
[[nodiscard]] std::vector<std::string> result_notes(const ProcessedImage& processed);

}  // namespace vitrell::batch
