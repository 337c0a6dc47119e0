#pragma once
// Waiting with a deadline, as the system calls want it: a non-negative count of milliseconds.

#include <algorithm>
#include <chrono>

namespace vitrell::platform {

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait for the time left never ends before the deadline.
[[nodiscard]] inline std::chrono::milliseconds time_left(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace vitrell::platform
