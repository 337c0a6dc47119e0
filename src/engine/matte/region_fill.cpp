#include "engine/matte/region_fill.hpp"

#include <algorithm>
#include <bit>
#include <vector>

#include "engine/matte/pixel_tolerance.hpp"
#include "platform/stop_scope.hpp"

namespace vitrell::detail {

namespace {

constexpr uint8_t FILLABLE_ALPHA = 255;
constexpr uint8_t FILLED_ALPHA = 0;
// Filled, neighbours not visited yet: a run that did not fit into the pending list.
constexpr uint8_t PENDING_ALPHA = 1;

// Pixels [x_begin, x_end) of row y are filled; row y + direction next to them is still to scan.
struct Span {
    uint32_t y;
    uint32_t x_begin;
    uint32_t x_end;
    int32_t direction;
};

// Fillability of the pixels of one row, four at a time where SSE2 is available.
class FillableTest {
public:
    FillableTest(Rgb target, uint8_t tolerance)
        : target_(target), tolerance_(tolerance)
#ifdef __SSE2__
          , test4_(target, tolerance)
#endif
    {}

    bool fillable(const uint8_t* row, uint32_t x) const {
        const uint8_t* p = row + size_t{x} * 4;
        return p[3] == FILLABLE_ALPHA && within_tolerance(p, target_, tolerance_);
    }

    // First fillable position in [from, to), or `to`.
    uint32_t first_fillable(const uint8_t* row, uint32_t from, uint32_t to) const {
        // Runs in detailed areas are a few pixels long: one plain test often settles it.
        if (from < to && fillable(row, from)) return from;
        uint32_t x = from;
#ifdef __SSE2__
        for (; to - x >= 4; x += 4) {
            const unsigned bits = fillable4(row, x);
            if (bits != 0) return x + static_cast<uint32_t>(std::countr_zero(bits));
        }
#endif
        while (x < to && !fillable(row, x)) ++x;
        return x;
    }

    // First position in [from, to) that is not fillable, or `to`.
    uint32_t run_end(const uint8_t* row, uint32_t from, uint32_t to) const {
        if (from >= to || !fillable(row, from)) return from;
        uint32_t x = from + 1;
#ifdef __SSE2__
        for (; to - x >= 4; x += 4) {
            const unsigned bits = fillable4(row, x);
            if (bits != ALL4) return x + static_cast<uint32_t>(std::countr_one(bits));
        }
#endif
        while (x < to && fillable(row, x)) ++x;
        return x;
    }

    // Start of the fillable run that ends just before `to`.
    uint32_t run_begin(const uint8_t* row, uint32_t to) const {
        if (to == 0 || !fillable(row, to - 1)) return to;
        uint32_t x = to - 1;
#ifdef __SSE2__
        for (; x >= 4; x -= 4) {
            const unsigned bits = fillable4(row, x - 4);
            if (bits != ALL4) return x - static_cast<uint32_t>(std::countl_one(bits << 28));
        }
#endif
        while (x > 0 && fillable(row, x - 1)) --x;
        return x;
    }

private:
#ifdef __SSE2__
    static constexpr unsigned ALL4 = 0xF;

    // Bit k set when pixel x + k is fillable.
    unsigned fillable4(const uint8_t* row, uint32_t x) const {
        const __m128i four = load_pixels4(row + size_t{x} * 4);
        const __m128i all_ones = _mm_set1_epi32(-1);
        const __m128i opaque = _mm_cmpeq_epi32(_mm_or_si128(four, _mm_set1_epi32(0x00FFFFFF)), all_ones);
        const __m128i fillable = _mm_andnot_si128(test4_.outside(four), opaque);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(fillable)));
    }
#endif

    Rgb target_;
    uint8_t tolerance_;
#ifdef __SSE2__
    ToleranceTest4 test4_;
#endif
};

void set_run_alpha(uint8_t* row, uint32_t x_begin, uint32_t x_end, uint8_t alpha) {
    uint32_t x = x_begin;
#ifdef __SSE2__
    const __m128i alpha4 = _mm_set1_epi32(static_cast<int>(uint32_t{alpha} << 24));
    for (; x_end - x >= 4; x += 4) {
        uint8_t* p = row + size_t{x} * 4;
        store_pixels4(p, with_alpha4(load_pixels4(p), alpha4));
    }
#endif
    for (; x < x_end; ++x) row[size_t{x} * 4 + 3] = alpha;
}

// Each filled run leaves work only towards rows whose neighbours have not been looked at: the
// row it was reached towards, and, where it reaches beyond the run it was found from, back
// towards that run's row. This scans every pixel about once per neighbouring run instead of
// rescanning the rows a fill came from.
class RegionFill {
public:
    RegionFill(RgbaImage& image, Rgb target, uint8_t tolerance, size_t max_pending_spans)
        : image_(image), test_(target, tolerance), max_pending_(std::max(max_pending_spans, MIN_PENDING)) {}

    void fill_from(SeedPoint seed) {
        uint8_t* row = image_.row(seed.y);
        if (!test_.fillable(row, seed.x)) return;
        const uint32_t begin = test_.run_begin(row, seed.x);
        const uint32_t end = test_.run_end(row, seed.x + 1, image_.width());
        set_run_alpha(row, begin, end, FILLED_ALPHA);
        look_both_ways(seed.y, begin, end);
        visit_pending();
    }

    // Runs that did not fit into the list were marked PENDING_ALPHA; visit them until none is left.
    void resolve_overflow() {
        while (overflowed_) {
            overflowed_ = false;
            for (uint32_t y = 0; y < image_.height(); ++y) {
                throw_if_stopped();
                uint8_t* row = image_.row(y);
                for (uint32_t x = 0; x < image_.width(); ++x) {
                    if (row[size_t{x} * 4 + 3] != PENDING_ALPHA) continue;
                    uint32_t end = x;
                    while (end < image_.width() && row[size_t{end} * 4 + 3] == PENDING_ALPHA) ++end;
                    set_run_alpha(row, x, end, FILLED_ALPHA);
                    look_both_ways(y, x, end);
                    visit_pending();
                    x = end;
                }
            }
        }
    }

private:
    // A fresh run always finds room for both its directions in the emptied list, so every
    // overflow mark is made on pixels filled since the last rescan and the rescans end.
    static constexpr size_t MIN_PENDING = 2;
    // A span is a run of pixels at most one row long.
    static constexpr uint32_t SPANS_BETWEEN_STOP_CHECKS = 4096;

    void look_both_ways(uint32_t y, uint32_t x_begin, uint32_t x_end) {
        look(y, x_begin, x_end, 1);
        look(y, x_begin, x_end, -1);
    }

    void look(uint32_t y, uint32_t x_begin, uint32_t x_end, int32_t direction) {
        if ((direction < 0 && y == 0) || (direction > 0 && y + 1 == image_.height())) return;
        if (pending_.size() < max_pending_) {
            pending_.push_back({y, x_begin, x_end, direction});
        } else {
            // Filled pixels marked pending get both their neighbour rows scanned later.
            set_run_alpha(image_.row(y), x_begin, x_end, PENDING_ALPHA);
            overflowed_ = true;
        }
    }

    // Fills every fillable run of the next row that touches the span, and notes where to go on.
    void scan(const Span& span) {
        const uint32_t y = span.y + span.direction;
        uint8_t* row = image_.row(y);
        uint32_t x = span.x_begin;
        while ((x = test_.first_fillable(row, x, span.x_end)) < span.x_end) {
            const uint32_t begin = test_.run_begin(row, x);
            const uint32_t end = test_.run_end(row, x + 1, image_.width());
            set_run_alpha(row, begin, end, FILLED_ALPHA);
            // Forward last, so that it is taken next and the fill keeps moving through nearby rows.
            if (begin < span.x_begin) look(y, begin, span.x_begin, -span.direction);
            if (end > span.x_end) look(y, span.x_end, end, -span.direction);
            look(y, begin, end, span.direction);
            x = std::min(end, span.x_end);
        }
    }

    void visit_pending() {
        while (!pending_.empty()) {
            stop_check_.tick();
            const Span span = pending_.back();
            pending_.pop_back();
            scan(span);
        }
    }

    RgbaImage& image_;
    FillableTest test_;
    size_t max_pending_;
    std::vector<Span> pending_;
    bool overflowed_ = false;
    StopCheckEvery stop_check_{SPANS_BETWEEN_STOP_CHECKS};
};

}  // namespace

void clear_seeded_regions(RgbaImage& image, Rgb target, Tolerance tolerance,
                          std::span<const SeedPoint> seeds, size_t max_pending_spans) {
    RegionFill fill(image, target, tolerance.level(), max_pending_spans);
    for (const SeedPoint& seed : seeds) fill.fill_from(seed);
    fill.resolve_overflow();
}

size_t pending_span_limit(size_t pixel_count) {
    constexpr size_t SMALLEST_LIMIT = 256;
    return std::max(pixel_count / (4 * sizeof(Span)), SMALLEST_LIMIT);
}

}  // namespace vitrell::detail
