#pragma once

#include "charts/CurvePath.h"
#include "charts/CurveRaster.h"
#include "charts/WaterfallChart.h"

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

// The pixels of the waterfall's slices (`DataDiagramm`): where each slice's curve runs and what
// its grey fill covers, and which parts of the fills stay visible once the nearer slices are
// drawn over them. Plain C++, no Qt.
namespace z5::charts::waterfall {

// A column of a slice's fill range that the fill does not reach.
inline constexpr int kNoFill = INT_MAX;

// One slice in paint-box pixels. Drawing it: for every pair of neighbouring points P, Q with Q
// right of P, the columns P.x .. Q.x are filled grey from `floor` up to Q's row (`tops` holds
// the highest such row per column); then the curve joins the first `curvePoints` points.
struct SliceShape {
    int dx = 0;         // the slice's shift to the left
    int dy = 0;         // and down
    int floor = 0;      // Stoppy + dy: the row the fill rises from
    bool drawn = false; // at least 2 points and visible
    // The start point and every point drawn to; a point in the column of the one before it is
    // left out.
    std::vector<PixelPoint> points;
    // The curve ends before the point of the slice's last index: the segment to it is not drawn
    // (its fill is).
    std::size_t curvePoints = 0;
    int firstColumn = 0;   // the column of tops[0]
    std::vector<int> tops; // per column: the fill's highest row, or kNoFill
};

// Builds slice shapes. Keeps the columns of the last slice's frequencies: the slices of a
// waterfall share them, so the logarithms are taken once. Buffers are reused.
class SliceShaper {
public:
    void shape(const WaterfallChart& chart, int j, SliceShape& out);

private:
    struct Key {
        int startx = 0;
        int stoppx = 0;
        float min = 0.0f;
        float max = 0.0f;
        int lines = 0;
        bool log = false;
        bool operator==(const Key&) const = default;
    };
    const std::vector<int>& columnsOf(const WaterfallChart& chart, const tdata& slice);

    Key m_key;
    std::vector<float> m_x;
    std::vector<int> m_columns;
};

// A vertical run of fill pixels, rows top..bottom inclusive.
struct FillRun {
    int x = 0;
    int top = 0;
    int bottom = 0;
};

// Which parts of the slices' fills (shapes[0] farthest back, the last nearest) are not covered
// by the fill of a nearer slice; the rest would be painted over anyway. Drawing each slice's
// visible runs and then its curve, from the back to the front, gives the same picture as
// drawing every fill completely. `out[k]` receives slice k's runs; columns outside 0..width - 1
// are left out. Buffers are reused.
class VisibleFills {
public:
    void compute(std::span<const SliceShape> shapes, int width);
    const std::vector<FillRun>& runs(std::size_t slice) const { return m_runs[slice]; }

private:
    std::vector<std::vector<FillRun>> m_runs;
    std::vector<int> m_horizon;
};

// Writes fill runs in colour `argb` (0xAARRGGBB) into the pixels; rows outside are skipped.
void rasterFillRuns(const RasterTarget& target, std::span<const FillRun> runs, std::uint32_t argb);

// Writes the 2-pixel curve through `points` (each point's square of pixels x - 1 .. x,
// y - 1 .. y swept from point to point) in colour `argb`; pixels outside are skipped.
void rasterCurve(const RasterTarget& target, std::span<const PixelPoint> points,
                 std::uint32_t argb);

} // namespace z5::charts::waterfall
