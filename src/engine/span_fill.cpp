#include "engine/span_fill.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vitrell::detail {

namespace {

// Pixels [x_begin, x_end) of row y.
struct Span {
    uint32_t y;
    uint32_t x_begin;
    uint32_t x_end;
};

// First position in [from, limit) whose value is not PLANE_INSIDE, or limit. Compares eight
// values at a time, since a background row is mostly one long run.
uint32_t inside_run_end(const uint8_t* row, uint32_t from, uint32_t limit) {
    constexpr uint64_t ALL_INSIDE = 0x0101010101010101ULL;
    uint32_t x = from;
    while (limit - x >= 8) {
        uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (word != ALL_INSIDE) break;
        x += 8;
    }
    while (x < limit && row[x] == PLANE_INSIDE) ++x;
    return x;
}

// First position of the run of PLANE_INSIDE values that ends just before `to`.
uint32_t inside_run_begin(const uint8_t* row, uint32_t to) {
    constexpr uint64_t ALL_INSIDE = 0x0101010101010101ULL;
    uint32_t x = to;
    while (x >= 8) {
        uint64_t word;
        std::memcpy(&word, row + x - 8, 8);
        if (word != ALL_INSIDE) break;
        x -= 8;
    }
    while (x > 0 && row[x - 1] == PLANE_INSIDE) --x;
    return x;
}

class SpanFill {
public:
    SpanFill(uint8_t* plane, uint32_t width, uint32_t height, size_t max_pending_spans)
        : plane_(plane), width_(width), height_(height),
          max_pending_(std::max<size_t>(max_pending_spans, 1)) {
        pending_.reserve(max_pending_);
    }

    void fill_from(SeedPoint seed) {
        if (row(seed.y)[seed.x] != PLANE_INSIDE) return;
        claim_run(seed.y, seed.x);
        visit_pending();
    }

    // Spans that did not fit into the list were marked PLANE_PENDING; visit them until none is left.
    void resolve_overflow() {
        while (overflowed_) {
            overflowed_ = false;
            for (uint32_t y = 0; y < height_; ++y) {
                uint8_t* r = row(y);
                for (uint32_t x = 0; x < width_; ++x) {
                    if (r[x] != PLANE_PENDING) continue;
                    uint32_t end = x;
                    while (end < width_ && r[end] == PLANE_PENDING) ++end;
                    std::memset(r + x, PLANE_FILLED, end - x);
                    pending_.push_back({y, x, end});
                    visit_pending();
                    x = end;
                }
            }
        }
    }

private:
    uint8_t* row(uint32_t y) const { return plane_ + size_t{y} * width_; }

    // Takes the whole run of PLANE_INSIDE values through (x, y); returns the end of the run.
    uint32_t claim_run(uint32_t y, uint32_t x) {
        uint8_t* r = row(y);
        const uint32_t begin = inside_run_begin(r, x);
        const uint32_t end = inside_run_end(r, x, width_);
        if (pending_.size() < max_pending_) {
            std::memset(r + begin, PLANE_FILLED, end - begin);
            pending_.push_back({y, begin, end});
        } else {
            std::memset(r + begin, PLANE_PENDING, end - begin);
            overflowed_ = true;
        }
        return end;
    }

    // Claims every run of PLANE_INSIDE values in row y that overlaps [x_begin, x_end).
    void claim_overlapping_runs(uint32_t y, uint32_t x_begin, uint32_t x_end) {
        const uint8_t* r = row(y);
        uint32_t x = x_begin;
        while (x < x_end) {
            const void* found = std::memchr(r + x, PLANE_INSIDE, x_end - x);
            if (found == nullptr) return;
            x = claim_run(y, static_cast<uint32_t>(static_cast<const uint8_t*>(found) - r));
        }
    }

    void visit_pending() {
        while (!pending_.empty()) {
            const Span span = pending_.back();
            pending_.pop_back();
            if (span.y > 0) claim_overlapping_runs(span.y - 1, span.x_begin, span.x_end);
            if (span.y + 1 < height_) claim_overlapping_runs(span.y + 1, span.x_begin, span.x_end);
        }
    }

    uint8_t* plane_;
    uint32_t width_;
    uint32_t height_;
    size_t max_pending_;
    std::vector<Span> pending_;
    bool overflowed_ = false;
};

}  // namespace

void fill_regions_from_seeds(uint8_t* plane, uint32_t width, uint32_t height,
                             std::span<const SeedPoint> seeds, size_t max_pending_spans) {
    SpanFill fill(plane, width, height, max_pending_spans);
    for (const SeedPoint& seed : seeds) fill.fill_from(seed);
    fill.resolve_overflow();
}

size_t pending_span_limit(size_t pixel_count) {
    constexpr size_t SMALLEST_LIMIT = 256;
    return std::max(pixel_count / (2 * sizeof(Span)), SMALLEST_LIMIT);
}

}  // namespace vitrell::detail
