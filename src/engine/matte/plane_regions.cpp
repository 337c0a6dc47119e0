/*
 * Fills connected regions run by run from an explicit stack, recording each run so that a caller
 * can repaint the same pixels later without searching again.
 */
#include "engine/matte/plane_regions.hpp"

#include <algorithm>

#include "platform/stop_scope.hpp"

namespace vitrell {

void take_region(PixelPlane& classes, uint32_t x, uint32_t y, uint8_t from, uint8_t to, std::vector<PixelRun>& runs) {
    runs.clear();
    if (classes.at(x, y) != from) return;
    struct Start {
        uint32_t x;
        uint32_t y;
    };
    std::vector<Start> pending{{x, y}};
    const uint32_t width = classes.width();
    // A start fills at most one row's run.
    StopCheckEvery stop_check(4096);
    while (!pending.empty()) {
        stop_check.tick();
        const Start start = pending.back();
        pending.pop_back();
        uint8_t* row = classes.row(start.y);
        // Two filled rows can queue the same run, so a start may already be filled by the time it
        // is popped.
        if (row[start.x] != from) continue;
        uint32_t begin = start.x;
        uint32_t end = start.x + 1;
        while (begin > 0 && row[begin - 1] == from) --begin;
        while (end < width && row[end] == from) ++end;
        std::fill(row + begin, row + end, to);
        runs.push_back({start.y, begin, end});
        // One start per run of the neighbouring rows that touches this one.
        const auto look = [&](uint32_t neighbour_y) {
            const uint8_t* neighbour = classes.row(neighbour_y);
            for (uint32_t i = begin; i < end; ++i) {
                // Only the first match of each stretch is queued: with begin 2, end 7 and matches
                // at 1, 2, 3 and 5, starts go in at 2 and 5, and the fill from 2 later widens left
                // to 1.
                if (neighbour[i] == from && (i == begin || neighbour[i - 1] != from)) pending.push_back({i, neighbour_y});
            }
        };
        if (start.y > 0) look(start.y - 1);
        if (start.y + 1 < classes.height()) look(start.y + 1);
    }
}

void set_runs(PixelPlane& plane, const std::vector<PixelRun>& runs, uint8_t value) {
    for (const PixelRun& run : runs) std::fill(plane.row(run.y) + run.x_begin, plane.row(run.y) + run.x_end, value);
}

}  // namespace vitrell
