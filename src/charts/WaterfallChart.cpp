/*
 * Holds the waterfall chart's model. Slices live in Data[1..kSlices], alongside an x axis, two y
 * axes, a z axis and a plane geometry derived from the paint size. setSlices loads the producer's
 * slices and resets the axes to the producer's ranges. The mapping functions turn x values into
 * columns, y values into rows on the back plane, and z into the slice's sideways and upward
 * offset, and they also map columns and rows back into values. GetyValuex interpolates linearly
 * along one slice curve.
 */
#include "charts/WaterfallChart.h"

#include "charts/AxisColumns.h"

#include <algorithm>
#include <cmath>

namespace z5::charts::waterfall {

namespace {

// Margins of the back plane, pixels: the y labels left of it, the y2 labels right of it, the
// captions above and the room below the front edge.
constexpr int kLeftOfPlane = 26;
constexpr int kRightOfPlane = 25;
constexpr int kAbovePlane = 30;
constexpr int kBelowFront = 30;

// The waterfall's axes as the producer sets them.
constexpr float kLevelTop = 25.0f;        // dB
constexpr float kLevelBottom = -25.0f;    // dB
constexpr float kTwoDecadesFrom = 100.0f; // Hz: from here on the x axis spans 2 decades, else 3

// The y-axis index is forced into 1..2, so YAchse is read only at the two y axes.
int forcedAxis(int axis) {
    return std::clamp(axis, 1, 2);
}

} // namespace

// With ymode 0 it gives y at x = value; otherwise it gives x where y reaches value. For example,
// from points (100, 0) and (200, 10), value 150 gives 5, and value 5 with ymode 1 gives 150.
float GetyValuex(const TMessdatentyp& curve, int ymode, float value) {
    const std::uint32_t count = std::min(curve.eintraege, kSlicePoints);
    // Fewer than 2 points, or a negative frequency in ymode 0, gives 0.
    if (count < 2 || (ymode == 0 && value < 0.0f)) {
        return 0.0f;
    }
    const SlicePoints& searched = ymode == 0 ? curve.x : curve.y;
    std::uint32_t i = 0; // 0-based: the first point that reaches the value
    // The negated test also passes over NaN points.
    while (i < count && !(searched[i] >= value)) {
        ++i;
    }
    // Not reached, or reached already at the first point where no left neighbour exists: both give
    // 0.
    if (i == count || i == 0) {
        return 0.0f;
    }
    const double xa = curve.x[i - 1];
    const double ya = curve.y[i - 1];
    const double xb = curve.x[i];
    const double yb = curve.y[i];
    if (xb == xa) {
        return 0.0f; // the slope's division fails
    }
    const double m = (yb - ya) / (xb - xa);
    const double b = yb - xb * m;
    if (ymode != 0 && m == 0.0) {
        // A flat segment has no x for a y value, so the inverse division is avoided.
        return 0.0f;
    }
    const double result = ymode == 0 ? m * value + b : (value - b) / m;
    return std::isfinite(result) ? static_cast<float>(result) : 0.0f;
}

// Works by length alone: "1000" becomes "1k", "20000" becomes "20k", and "1500" also becomes "1k".
// Other lengths are returned unchanged.
std::string dez_to_k(const std::string& text) {
    if (text.size() == 4) {
        return text.substr(0, 1) + "k";
    }
    if (text.size() == 5) {
        return text.substr(0, 2) + "k";
    }
    return text;
}

// A span under 10 units, such as 0..5, gets one decimal; wider spans get none.
int axisDecimals(const tachse& axis) {
    return std::fabs(double(axis.MAX) - axis.MIN) < 10.0 ? 1 : 0;
}

// kSlices + 1 entries, so slice numbers 1..kSlices index Data directly.
WaterfallChart::WaterfallChart() : Data(kSlices + 1) {
    for (int axis = 1; axis <= 2; ++axis) {
        tachse& y = YAchse[axis];
        y.MIN = 0.0f;
        y.MAX = 100.0f;
        y.Lines = 10;
        y.Amax = 32767.0f;
        y.AMin = -32767.0f;
        y.INFO.clear();
        y.TXTCOLOR = 0;
    }
    xAchse.LOGMODE = true;
    xAchse.Lines = 3;
    xAchse.MIN = 20.0f;
    xAchse.MAX = 2000.0f;
    xAchse.Amax = 22000.0f;
    xAchse.AMin = 0.0f;
    xAchse.INFO = "f/Hz";
    xAchse.TXTCOLOR = 0;
    zachse.MIN = 0.0f;
    zachse.MAX = 10.0f;
    // y2 takes over y1's caption and standard range.
    YAchse[2].INFO = YAchse[1].INFO;
    YAchse[2].StdMin = YAchse[1].StdMin;
    YAchse[2].StdMax = YAchse[1].StdMax;
    Cursor.sindex = 0;
    Cursor.index = 1;
    // Sets up the geometry for a default 600 x 400 box.
    setPaintSize(600, 400);
}

// For example, at 600 x 400: d3xoff 150, d3yoff 200, Startx 176, Stoppx 575, Starty 30, and Stoppy
// = 170 - ShortTxtHeight. The back plane leaves d3xoff and d3yoff free for the z offsets.
void WaterfallChart::setPaintSize(int width, int height) {
    m_paintWidth = width;
    m_paintHeight = height;
    d3xoff = width / 4;
    d3yoff = height / 2;
    Startx = d3xoff + kLeftOfPlane;
    Stoppx = width - kRightOfPlane;
    Starty = kAbovePlane;
    Stoppy = height - ShortTxtHeight - kBelowFront - d3yoff;
}

void WaterfallChart::setSlices(std::span<const WaterfallSlice> slices,
                               const WaterfallRange& range) {
    // Slices beyond kSlices are ignored.
    const int count = static_cast<int>(std::min<std::size_t>(slices.size(), kSlices));
    for (int j = 1; j <= kSlices; ++j) {
        tdata& target = Data[j];
        // Unused slots are emptied so curves from an earlier load do not remain.
        if (j > count) {
            target.DATAxCount = 0;
            target.DATASHORTTXT.clear();
            continue;
        }
        const WaterfallSlice& source = slices[static_cast<std::size_t>(j - 1)];
        const std::size_t offered =
            std::min({source.hz.size(), source.db.size(), std::size_t{kSlicePoints}});
        std::uint32_t kept = 0;
        for (std::size_t i = 0; i < offered; ++i) {
            // Points with a non-finite frequency are dropped and the rest are packed forward. A
            // NaN level becomes kLowestLevel, and lower levels are raised to it.
            if (!std::isfinite(source.hz[i])) {
                continue;
            }
            const float level = source.db[i];
            target.DATAx[kept] = source.hz[i];
            target.DATAy[kept] = std::isnan(level) ? kLowestLevel : std::max(level, kLowestLevel);
            ++kept;
        }
        target.DATAxCount = kept;
        target.z = std::isfinite(source.z) ? source.z : 0.0f;
        target.DATAMODE = 1;
        target.DATAVISIBLE = true;
        target.DATASHORTTXT = source.text;
    }
    xyzdataZLines = count;
    xAchse.LOGMODE = true;
    xAchse.MIN = range.fmin;
    xAchse.MAX = range.fmax;
    // For example, fmin 20 gives 3 decades, and fmin 100 or above gives 2.
    xAchse.Lines = range.fmin >= kTwoDecadesFrom ? 2 : 3;
    for (int axis = 1; axis <= 2; ++axis) {
        YAchse[axis].MIN = kLevelBottom;
        YAchse[axis].MAX = kLevelTop;
    }
    zachse.MIN = 0.0f;
    zachse.MAX = range.zMax;
    Cursor.sindex = 0;
    // The cursor keeps its slice while that slice is still loaded; with no slices only index 1 is
    // valid.
    if (Cursor.index < 1 || Cursor.index > std::max(count, 1)) {
        Cursor.index = 1;
    }
}

tdata& WaterfallChart::slice(int j) {
    // A number outside 1..kSlices clamps to the nearest slot.
    return Data[static_cast<std::size_t>(std::clamp(j, 1, kSlices))];
}

const tdata& WaterfallChart::slice(int j) const {
    return Data[static_cast<std::size_t>(std::clamp(j, 1, kSlices))];
}

std::uint32_t WaterfallChart::pointCount(const tdata& slice) {
    // The stored count is capped at the buffers' capacity.
    return std::min(slice.DATAxCount, kSlicePoints);
}

int WaterfallChart::GetXLIN(float value) const {
    return linearColumn(value, xAchse.MIN, xAchse.MAX, Startx, Stoppx);
}

int WaterfallChart::GetXlogF(float frequency) const {
    return logColumn(frequency, xAchse.MIN, xAchse.Lines, Startx, Stoppx);
}

int WaterfallChart::xPixel(float value) const {
    return xAchse.LOGMODE ? GetXlogF(value) : GetXLIN(value);
}

YRow WaterfallChart::yRow(int axis) const {
    const tachse& y = YAchse[static_cast<std::size_t>(forcedAxis(axis))];
    const double span = double(y.MAX) - y.MIN;
    // An empty range puts every value on the bottom row.
    const double perUnit = span == 0.0 ? 0.0 : (Stoppy - Starty) / span;
    return {perUnit, y.MIN, Starty, Stoppy};
}

int WaterfallChart::GetyLIN(int axis, float value) const {
    return yRow(axis)(value);
}

// The offset is z / span of d3xoff; for example, zMax 10, z 5 and d3xoff 150 give 75. The inner
// clamp keeps the value within int range before rounding, and the result stays within 0..d3xoff.
int WaterfallChart::Getxvonz(float z) const {
    const double span = double(zachse.MAX) - zachse.MIN;
    if (span == 0.0 || !std::isfinite(z)) {
        return 0;
    }
    return clampToRange(roundHalfEven(std::clamp(d3xoff * double(z) / span, -1e9, 1e9)), 0, d3xoff);
}

// The same as the sideways offset, but on d3yoff and within 0..d3yoff.
int WaterfallChart::Getyvonz(float z) const {
    const double span = double(zachse.MAX) - zachse.MIN;
    if (span == 0.0 || !std::isfinite(z)) {
        return 0;
    }
    return clampToRange(roundHalfEven(std::clamp(d3yoff * double(z) / span, -1e9, 1e9)), 0, d3yoff);
}

// The inverse of the linear column mapping: Startx gives MIN and Stoppx gives MAX.
float WaterfallChart::GetflinX(int column) const {
    if (Stoppx == Startx) {
        return xAchse.MIN;
    }
    return static_cast<float>(xAchse.MIN + double(column - Startx) *
                                               (double(xAchse.MAX) - xAchse.MIN) /
                                               (Stoppx - Startx));
}

// MIN * 10^(Lines * fraction). For example, MIN 20 with 3 decades at mid-plane gives 20 * 10^1.5,
// about 632 Hz. Columns at or left of Startx give 0.
float WaterfallChart::GetflogX(int column) const {
    if (column <= Startx || Stoppx == Startx) {
        return 0.0f;
    }
    const double value =
        xAchse.MIN * std::pow(10.0, double(xAchse.Lines) * (column - Startx) / (Stoppx - Startx));
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

float WaterfallChart::xAtColumn(int column) const {
    return xAchse.LOGMODE ? GetflogX(column) : GetflinX(column);
}

// Rows grow downward: Starty gives MAX and Stoppy gives MIN.
float WaterfallChart::GetYVvonYPixel(int row, int axis) const {
    const tachse& y = YAchse[static_cast<std::size_t>(forcedAxis(axis))];
    if (Stoppy == Starty) {
        return y.MAX;
    }
    return static_cast<float>(y.MAX -
                              double(row - Starty) * (double(y.MAX) - y.MIN) / (Stoppy - Starty));
}

} // namespace z5::charts::waterfall
