/*
 * Turns each waterfall slice into pixel points and per-column fill tops, works out which fill
 * pixels the nearer slices leave uncovered, and writes fills and curves straight into a 32-bit
 * pixel buffer. SliceShaper::shape gives each slice its points and tops, reusing cached frequency
 * columns. VisibleFills::compute then walks the finished shapes from the nearest to the farthest
 * with a per-column horizon, so every shape must be built before it runs. Its runs keep the
 * shapes' indices, and rasterFillRuns and rasterCurve write them.
 */
#include "charts/WaterfallSlices.h"

#include <algorithm>
#include <cstdlib>

namespace z5::charts::waterfall {

// The cache is reused only if the axis key, the point count and every x value match the last call.
// The returned reference stays valid only until the next call.
const std::vector<int>& SliceShaper::columnsOf(const WaterfallChart& chart, const tdata& slice) {
    const std::uint32_t count = WaterfallChart::pointCount(slice);
    const Key key{chart.Startx,     chart.Stoppx,       chart.xAchse.MIN,
                  chart.xAchse.MAX, chart.xAchse.Lines, chart.xAchse.LOGMODE};
    const auto first = slice.DATAx.begin();
    if (key == m_key && m_x.size() == count && std::equal(m_x.begin(), m_x.end(), first)) {
        return m_columns;
    }
    m_key = key;
    m_x.assign(first, first + count);
    m_columns.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        m_columns[i] = chart.xPixel(m_x[i]);
    }
    return m_columns;
}

void SliceShaper::shape(const WaterfallChart& chart, int j, SliceShape& out) {
    const tdata& slice = chart.slice(j);
    out.dx = chart.Getxvonz(slice.z);
    out.dy = chart.Getyvonz(slice.z);
    out.floor = chart.Stoppy + out.dy;
    // Clearing rather than reallocating keeps the vectors' capacity across frames. An undrawn
    // slice leaves points and tops empty.
    out.points.clear();
    out.tops.clear();
    out.curvePoints = 0;
    const std::uint32_t count = WaterfallChart::pointCount(slice);
    out.drawn = count >= 2 && slice.DATAVISIBLE;
    if (!out.drawn) {
        return;
    }
    const std::vector<int>& columns = columnsOf(chart, slice);
    const YRow row = chart.yRow(WaterfallChart::sliceAxis(slice));
    // Rows one above the value's own: the curve sits on its grid row, not under it.
    PixelPoint p{columns[0] - out.dx, row(slice.DATAy[0]) - 1 + out.dy};
    out.points.push_back(p);
    std::uint32_t lastDrawn = 0;
    for (std::uint32_t i = 1; i < count; ++i) {
        const int x = columns[i] - out.dx;
        // The comparison is with the last kept point, not the previous index. A run of indices in
        // one column keeps only its first.
        if (x == p.x) {
            continue;
        }
        p = {x, row(slice.DATAy[i]) - 1 + out.dy};
        out.points.push_back(p);
        lastDrawn = i;
    }
    // The point of the last index is cut from the curve only if it was kept. For example, 5
    // indices in 5 columns give 5 points and 4 curve points. If the last index fell into the
    // previous column, every kept point is drawn.
    out.curvePoints = out.points.size() - (lastDrawn == count - 1 ? 1 : 0);

    // Points need not rise in x, so the fill range spans the extreme columns. For example, left 40
    // and right 43 give 4 tops.
    const auto [left, right] =
        std::minmax_element(out.points.begin(), out.points.end(),
                            [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x; });
    out.firstColumn = left->x;
    out.tops.assign(static_cast<std::size_t>(right->x - left->x + 1), kNoFill);
    for (std::size_t k = 1; k < out.points.size(); ++k) {
        const PixelPoint a = out.points[k - 1];
        const PixelPoint b = out.points[k];
        // A column shared by two segments keeps the higher of their rows, which is the smaller
        // number.
        for (int c = a.x; c <= b.x; ++c) { // none when Q lies left of P
            int& top = out.tops[static_cast<std::size_t>(c - out.firstColumn)];
            top = std::min(top, b.y);
        }
    }
}

void VisibleFills::compute(std::span<const SliceShape> shapes, int width) {
    m_runs.resize(shapes.size());
    for (std::vector<FillRun>& runs : m_runs) {
        runs.clear();
    }
    // Front to back. Per column the highest fill row of the nearer slices so far, and the
    // highest of their floors: every row from the one down to the other is covered by the
    // slice that reaches highest, whose floor lies at or below the highest floor.
    m_horizon.assign(static_cast<std::size_t>(std::max(width, 0)), INT_MAX);
    // Before any drawn slice, INT_MAX for both bounds makes every fill fully visible.
    int nearerFloor = INT_MAX;
    for (std::size_t k = shapes.size(); k-- > 0;) {
        const SliceShape& shape = shapes[k];
        if (!shape.drawn) {
            continue;
        }
        std::vector<FillRun>& runs = m_runs[k];
        for (std::size_t i = 0; i < shape.tops.size(); ++i) {
            const int x = shape.firstColumn + static_cast<int>(i);
            const int top = shape.tops[i];
            if (top == kNoFill || x < 0 || x >= width) {
                continue;
            }
            int& horizon = m_horizon[static_cast<std::size_t>(x)];
            // Worked example: horizon 100, top 80, floor 300, nearerFloor 290. The covered rows
            // are 100..290, so the runs are 80..99 and 291..300.
            const int coverTop = std::max(top, horizon);
            const int coverBottom = std::min(shape.floor, nearerFloor);
            // The nearer fills cover nothing of this column, so the whole run from top to floor is
            // kept.
            if (coverTop > coverBottom) {
                runs.push_back({x, top, shape.floor});
            } else {
                if (top < coverTop) {
                    runs.push_back({x, top, coverTop - 1});
                }
                if (coverBottom < shape.floor) {
                    runs.push_back({x, coverBottom + 1, shape.floor});
                }
            }
            // The horizon is updated after the runs are taken, so a slice never hides itself.
            horizon = std::min(horizon, top);
        }
        nearerFloor = std::min(nearerFloor, shape.floor);
    }
}

void rasterFillRuns(const RasterTarget& target, std::span<const FillRun> runs, std::uint32_t argb) {
    for (const FillRun& run : runs) {
        if (run.x < 0 || run.x >= target.width) {
            continue;
        }
        const int top = std::max(run.top, 0);
        const int bottom = std::min(run.bottom, target.height - 1);
        // wordsPerLine is the row stride in 32-bit words. A run whose clamped top lies below its
        // bottom writes nothing.
        std::uint32_t* pixel = target.bits + std::ptrdiff_t(top) * target.wordsPerLine + run.x;
        for (int y = top; y <= bottom; ++y, pixel += target.wordsPerLine) {
            *pixel = argb;
        }
    }
}

namespace {

// The pen's square: pixels x - 1 .. x, y - 1 .. y.
void plotSquare(const RasterTarget& target, int x, int y, std::uint32_t argb) {
    for (int row = y - 1; row <= y; ++row) {
        if (row < 0 || row >= target.height) {
            continue;
        }
        std::uint32_t* line = target.bits + std::ptrdiff_t(row) * target.wordsPerLine;
        for (int column = x - 1; column <= x; ++column) {
            if (column >= 0 && column < target.width) {
                line[column] = argb;
            }
        }
    }
}

// Bresenham's line from a to b, the square at every step.
void plotSegment(const RasterTarget& target, PixelPoint a, PixelPoint b, std::uint32_t argb) {
    const int dx = std::abs(b.x - a.x);
    const int dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1;
    const int sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    int x = a.x;
    int y = a.y;
    while (true) {
        plotSquare(target, x, y, argb);
        if (x == b.x && y == b.y) {
            return;
        }
        const int twice = 2 * error;
        // Both steps can happen on one pass, which gives a diagonal move.
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

} // namespace

void rasterCurve(const RasterTarget& target, std::span<const PixelPoint> points,
                 std::uint32_t argb) {
    // Fewer than two points draw nothing. Shared endpoints are plotted twice, which leaves the
    // same pixels.
    for (std::size_t i = 1; i < points.size(); ++i) {
        plotSegment(target, points[i - 1], points[i], argb);
    }
}

} // namespace z5::charts::waterfall
