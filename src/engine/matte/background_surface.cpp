#include "engine/matte/background_surface.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

#include "platform/stop_scope.hpp"

namespace vitrell {

namespace {

// About this many cells along the longer side, each at least MIN_CELL pixels: small enough to
// follow a fall-off, large enough that text or a thin object leaves most of a cell to the paper.
constexpr uint32_t CELLS_ALONG_LONGER_SIDE = 48;
constexpr uint32_t MIN_CELL = 16;
// Brightness levels per histogram bin when a cell's most common colour is looked for.
constexpr int LEVELS_PER_BIN = 4;
constexpr int BINS = 256 / LEVELS_PER_BIN;
// A cell is background only where its most common colour holds this share of its pixels.
constexpr float MIN_MODE_SHARE = 0.3f;
// Border cells may lie this far from the colour the mode removes (a darkened corner), and
// neighbouring background cells this far from each other.
constexpr float BORDER_REACH = 56.0f;
constexpr float NEIGHBOUR_REACH = 8.0f;
// Fewer cells than this along the shorter side, or fewer background cells than this share of the
// border's, cannot tell a drift from the object's own colours: an icon's few cells are mostly object.
constexpr uint32_t MIN_CELLS_ALONG_SHORTER_SIDE = 5;
constexpr float MIN_BACKGROUND_SHARE_OF_BORDER = 0.5f;
// A background whose border cells all lie within this share of the tolerance of the border's colour
// does not drift: the one colour removes it as well.
constexpr float DRIFT_SHARE_OF_TOLERANCE = 0.5f;
// A cell inside the border joins the background only within NEIGHBOUR_REACH, plus how far the
// border's own background cells stray from it (this share of them), of the smooth trend read from
// the border: a light fall-off is smooth, the white face of a card where the backdrop is grey is a
// step away from the trend however gently it was reached.
constexpr double TREND_FIT_SHARE = 0.9;

struct CellMode {
    ColorF color{};
    float spread = 0.0f;  // mean distance of the mode's pixels from its colour
    bool dominant = false;
};

int brightness_bin(const uint8_t* p) { return (p[0] + 2 * p[1] + p[2]) / 4 / LEVELS_PER_BIN; }

float largest_difference(const ColorF& a, const ColorF& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The mean colour of the pixels in the fullest brightness bin and its two neighbours, from one pass
// that sums the colours per bin; the spread is read from every other pixel of every other row.
CellMode cell_mode(const RgbaImage& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    struct Bin {
        uint32_t count = 0;
        std::array<uint32_t, 3> sums{};
    };
    std::array<Bin, BINS> bins{};
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* p = image.pixel(x0, y);
        for (uint32_t x = x0; x < x1; ++x, p += 4) {
            Bin& bin = bins[brightness_bin(p)];
            ++bin.count;
            bin.sums[0] += p[0], bin.sums[1] += p[1], bin.sums[2] += p[2];
        }
    }
    int peak = 0;
    uint32_t members = 0;
    for (int bin = 0; bin < BINS; ++bin) {
        const uint32_t around = bins[bin].count + (bin > 0 ? bins[bin - 1].count : 0) + (bin + 1 < BINS ? bins[bin + 1].count : 0);
        if (around > members) {
            members = around;
            peak = bin;
        }
    }
    CellMode mode;
    for (int c = 0; c < 3; ++c) {
        uint32_t sum = 0;
        for (int bin = std::max(0, peak - 1); bin <= std::min(BINS - 1, peak + 1); ++bin) sum += bins[bin].sums[c];
        mode.color[c] = float(sum) / float(members);
    }
    double spread = 0.0;
    uint32_t spread_samples = 0;
    for (uint32_t y = y0; y < y1; y += 2) {
        for (uint32_t x = x0; x < x1; x += 2) {
            const uint8_t* p = image.pixel(x, y);
            if (std::abs(brightness_bin(p) - peak) > 1) continue;
            spread += largest_difference({float(p[0]), float(p[1]), float(p[2])}, mode.color);
            ++spread_samples;
        }
    }
    mode.spread = spread_samples == 0 ? 0.0f : float(spread / spread_samples);
    const uint32_t cell_pixels = (x1 - x0) * (y1 - y0);
    mode.dominant = float(members) >= MIN_MODE_SHARE * float(cell_pixels);
    return mode;
}

// The grid of cells, numbered row by row.
struct CellGrid {
    uint32_t columns;
    uint32_t rows;

    [[nodiscard]] size_t size() const { return size_t{columns} * rows; }
    [[nodiscard]] bool on_border(size_t i) const {
        const auto row = uint32_t(i / columns);
        const auto column = uint32_t(i % columns);
        return row == 0 || row + 1 == rows || column == 0 || column + 1 == columns;
    }
    // The left, right, upper and lower neighbours of cell i.
    template <class Visit>
    void for_each_neighbour(size_t i, Visit&& visit) const {
        const auto row = uint32_t(i / columns);
        const auto column = uint32_t(i % columns);
        if (row > 0) visit(i - columns);
        if (row + 1 < rows) visit(i + columns);
        if (column > 0) visit(i - 1);
        if (column + 1 < columns) visit(i + 1);
    }
};

// A smooth trend of the background over the grid, fitted to the border's background cells: per
// channel a quadratic in the cell's column and row (a linear sweep, a spot's fall-off, a scan's
// darkening towards the spine), with the margin its own cells need.
class BorderTrend {
public:
    static std::optional<BorderTrend> fit(const CellGrid& grid, const std::vector<CellMode>& modes,
                                          const std::vector<bool>& background) {
        BorderTrend trend(grid);
        std::array<std::array<double, TERMS>, TERMS> normal{};
        std::array<std::array<double, TERMS>, 3> right{};
        size_t samples = 0;
        for (size_t i = 0; i < grid.size(); ++i) {
            if (!background[i]) continue;
            const std::array<double, TERMS> t = trend.terms(i);
            for (int r = 0; r < TERMS; ++r) {
                for (int c = 0; c < TERMS; ++c) normal[r][c] += t[r] * t[c];
                for (int k = 0; k < 3; ++k) right[k][r] += t[r] * modes[i].color[k];
            }
            ++samples;
        }
        if (samples < 2 * TERMS) return std::nullopt;
        for (int k = 0; k < 3; ++k) {
            std::optional<std::array<double, TERMS>> solved = solve(normal, right[k]);
            if (!solved) return std::nullopt;
            trend.coefficients_[k] = *solved;
        }
        std::vector<float> residuals;
        for (size_t i = 0; i < grid.size(); ++i) {
            if (background[i]) residuals.push_back(largest_difference(modes[i].color, trend.at(i)));
        }
        const auto share = residuals.begin() + std::ptrdiff_t(double(residuals.size() - 1) * TREND_FIT_SHARE);
        std::nth_element(residuals.begin(), share, residuals.end());
        trend.margin_ = NEIGHBOUR_REACH + *share;
        return trend;
    }

    [[nodiscard]] bool follows(size_t cell, const ColorF& color) const { return largest_difference(color, at(cell)) <= margin_; }

private:
    static constexpr int TERMS = 6;  // 1, u, v, u², uv, v²
    using Equations = std::array<std::array<double, TERMS>, TERMS>;

    explicit BorderTrend(const CellGrid& grid) : grid_(grid) {}

    // The cell's centre in [-1, 1] along each side, and the terms of the quadratic there.
    [[nodiscard]] std::array<double, TERMS> terms(size_t i) const {
        const auto scaled = [](uint32_t index, uint32_t count) {
            return count < 2 ? 0.0 : 2.0 * double(index) / double(count - 1) - 1.0;
        };
        const double u = scaled(uint32_t(i % grid_.columns), grid_.columns);
        const double v = scaled(uint32_t(i / grid_.columns), grid_.rows);
        return {1.0, u, v, u * u, u * v, v * v};
    }

    [[nodiscard]] ColorF at(size_t i) const {
        const std::array<double, TERMS> t = terms(i);
        ColorF color{};
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int r = 0; r < TERMS; ++r) sum += coefficients_[k][r] * t[r];
            color[k] = float(sum);
        }
        return color;
    }

    // Gaussian elimination with partial pivoting; nothing when the border leaves the trend open
    // (too few sides seen to pin it down).
    static std::optional<std::array<double, TERMS>> solve(Equations a, std::array<double, TERMS> b) {
        constexpr double SINGULAR = 1e-9;
        for (int col = 0; col < TERMS; ++col) {
            int pivot = col;
            for (int r = col + 1; r < TERMS; ++r) {
                if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
            }
            if (std::abs(a[pivot][col]) < SINGULAR * std::abs(a[0][0])) return std::nullopt;
            std::swap(a[col], a[pivot]);
            std::swap(b[col], b[pivot]);
            for (int r = col + 1; r < TERMS; ++r) {
                const double factor = a[r][col] / a[col][col];
                for (int c = col; c < TERMS; ++c) a[r][c] -= factor * a[col][c];
                b[r] -= factor * b[col];
            }
        }
        std::array<double, TERMS> x{};
        for (int r = TERMS - 1; r >= 0; --r) {
            double sum = b[r];
            for (int c = r + 1; c < TERMS; ++c) sum -= a[r][c] * x[c];
            x[r] = sum / a[r][r];
        }
        return x;
    }

    CellGrid grid_;
    std::array<std::array<double, TERMS>, 3> coefficients_{};
    float margin_ = NEIGHBOUR_REACH;
};

// The cells whose most common colour is the background's: border cells near `border`, and the
// cells joined to them through gentle steps that keep to the border's trend.
std::vector<bool> background_cells(const CellGrid& grid, const std::vector<CellMode>& modes, const ColorF& border) {
    std::vector<bool> background(grid.size(), false);
    std::deque<size_t> frontier;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (grid.on_border(i) && modes[i].dominant && largest_difference(modes[i].color, border) <= BORDER_REACH) {
            background[i] = true;
            frontier.push_back(i);
        }
    }
    const std::optional<BorderTrend> trend = BorderTrend::fit(grid, modes, background);
    while (!frontier.empty()) {
        const size_t i = frontier.front();
        frontier.pop_front();
        grid.for_each_neighbour(i, [&](size_t n) {
            if (background[n] || !modes[n].dominant) return;
            if (largest_difference(modes[n].color, modes[i].color) > NEIGHBOUR_REACH) return;
            if (trend && !trend->follows(n, modes[n].color)) return;
            background[n] = true;
            frontier.push_back(n);
        });
    }
    return background;
}

// The background cells keep their colours; the others, under the object, take the mean of their
// neighbours already known, nearest cells first.
std::vector<ColorF> filled_in(const CellGrid& grid, const std::vector<CellMode>& modes, std::vector<bool> known) {
    std::vector<ColorF> colors(grid.size());
    std::deque<size_t> frontier;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (!known[i]) continue;
        colors[i] = modes[i].color;
        frontier.push_back(i);
    }
    while (!frontier.empty()) {
        const size_t i = frontier.front();
        frontier.pop_front();
        grid.for_each_neighbour(i, [&](size_t n) {
            if (known[n]) return;
            ColorF sum{};
            int count = 0;
            grid.for_each_neighbour(n, [&](size_t m) {
                if (!known[m]) return;
                for (int c = 0; c < 3; ++c) sum[c] += colors[m][c];
                ++count;
            });
            for (int c = 0; c < 3; ++c) colors[n][c] = sum[c] / float(count);
            known[n] = true;
            frontier.push_back(n);
        });
    }
    return colors;
}

// One pass of a 3x3 mean, which evens out cells that a little of the object still pulled.
std::vector<ColorF> smoothed(const CellGrid& grid, const std::vector<ColorF>& colors) {
    std::vector<ColorF> smooth(colors.size());
    for (uint32_t row = 0; row < grid.rows; ++row) {
        for (uint32_t column = 0; column < grid.columns; ++column) {
            ColorF sum{};
            int count = 0;
            for (uint32_t r = row > 0 ? row - 1 : 0; r <= std::min(grid.rows - 1, row + 1); ++r) {
                for (uint32_t c = column > 0 ? column - 1 : 0; c <= std::min(grid.columns - 1, column + 1); ++c) {
                    for (int k = 0; k < 3; ++k) sum[k] += colors[size_t{r} * grid.columns + c][k];
                    ++count;
                }
            }
            for (int k = 0; k < 3; ++k) smooth[size_t{row} * grid.columns + column][k] = sum[k] / float(count);
        }
    }
    return smooth;
}

}  // namespace

std::optional<BackgroundSurface> estimate_background_surface(const RgbaImage& image, Rgb border_color,
                                                             uint8_t tolerance) {
    const ColorF border{float(border_color.r), float(border_color.g), float(border_color.b)};
    const uint32_t longer = std::max(image.width(), image.height());
    const uint32_t cell = std::max(MIN_CELL, (longer + CELLS_ALONG_LONGER_SIDE - 1) / CELLS_ALONG_LONGER_SIDE);
    const CellGrid grid{(image.width() + cell - 1) / cell, (image.height() + cell - 1) / cell};
    if (std::min(grid.columns, grid.rows) < MIN_CELLS_ALONG_SHORTER_SIDE) return std::nullopt;

    std::vector<CellMode> modes(grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
        if (i % grid.columns == 0) throw_if_stopped();
        const auto x = uint32_t(i % grid.columns) * cell;
        const auto y = uint32_t(i / grid.columns) * cell;
        modes[i] = cell_mode(image, x, y, std::min(image.width(), x + cell), std::min(image.height(), y + cell));
    }
    const std::vector<bool> background = background_cells(grid, modes, border);

    // The noise is the median spread of the background cells.
    std::vector<float> spreads;
    size_t border_cells = 0;
    size_t border_background = 0;
    float drift = 0.0f;
    for (size_t i = 0; i < grid.size(); ++i) {
        if (grid.on_border(i)) {
            ++border_cells;
            border_background += background[i];
        }
        if (!background[i]) continue;
        spreads.push_back(modes[i].spread);
        // Read on the border, where no object is: a light object joined to the background inside
        // is no drift.
        if (grid.on_border(i)) drift = std::max(drift, largest_difference(modes[i].color, border));
    }
    if (float(border_background) < MIN_BACKGROUND_SHARE_OF_BORDER * float(border_cells)) return std::nullopt;
    if (drift <= DRIFT_SHARE_OF_TOLERANCE * float(tolerance)) return std::nullopt;
    std::nth_element(spreads.begin(), spreads.begin() + spreads.size() / 2, spreads.end());
    const float noise = spreads[spreads.size() / 2];

    return BackgroundSurface{BackgroundField(smoothed(grid, filled_in(grid, modes, background)), grid.columns,
                                             grid.rows, cell, image.width()),
                             static_cast<uint8_t>(std::min(255.0f, std::ceil(noise)))};
}

}  // namespace vitrell
