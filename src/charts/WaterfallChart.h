#pragma once

#include "charts/ChartNumberText.h"
#include "charts/ChartRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The waterfall (XYZ) chart `Txyz` without its widgets: up to 255 slices y(x), each drawn on
// the back plane shifted towards the lower left in proportion to its depth z, the three axes,
// the plot layout of a paint box and the transforms between values and pixels. Plain C++, no
// Qt; main thread only.
namespace z5::charts::waterfall {

// Slices the chart holds (`Data`[1..255]) and points a slice holds.
inline constexpr int kSlices = 255;
inline constexpr std::uint32_t kSlicePoints = 4096;
// Levels below this (dB), and levels that are no number (NaN, -inf), are drawn at it.
inline constexpr float kLowestLevel = -200.0f;

using SlicePoints = std::array<float, kSlicePoints>;

// One slice. 32 KiB: slices live in the heap-allocated chart.
struct tdata {
    SlicePoints DATAx{};          // Hz, ascending
    SlicePoints DATAy{};          // dB
    float z = 0.0f;               // depth, ms for the waterfall
    std::uint32_t DATAxCount = 0; // valid points; 0 = empty; at most kSlicePoints are read
    std::uint8_t DATAMODE = 1;    // y axis: 2 = y2, any other value = y1
    std::string DATASHORTTXT;     // shown in the read-out window's caption
    bool DATAVISIBLE = true;      // curve and fill are drawn
};

// One axis: the XY chart's record (a logarithmic x axis ends at MIN * 10^Lines).
using tachse = charts::tachse;

struct tCursor {
    int x = 0; // last pointer position, clamped to the plane of the slice read
    int y = 0;
    std::uint8_t index = 1;   // the slice the cursor reads, 1..255
    std::uint8_t mode = 0;    // 0 none, 1 vertical x cursor, 2 horizontal y cursor
    std::array<float, 3> s{}; // the two fixed positions (index 0 unused): x values in mode 1,
                              // y values in mode 2
    std::uint8_t sindex = 0;  // fixed positions set: 0, 1 or 2
};

// A copy of the slice the cursor reads.
struct TMessdatentyp {
    SlicePoints x{};
    SlicePoints y{};
    std::uint32_t eintraege = 0;
    std::uint8_t tag = 0;
};

// `GetyValuex`: on the straight line through the first point whose x (ymode 0) or y (any other
// ymode) reaches `value` and the point before it, the y at x = value (ymode 0) or the x at
// y = value. 0 for fewer than 2 points, a negative value in ymode 0, a value that no point
// reaches or that the first point already reaches, and a line without slope.
float GetyValuex(const TMessdatentyp& curve, int ymode, float value);

// `dez_to_k`: a text of 4 characters becomes its first character + "k", one of 5 characters
// its first two + "k"; others stay ("1000" -> "1k", "20000" -> "20k", "100000" stays).
std::string dez_to_k(const std::string& text);

// The decimals of an axis' labels: 1 when |MAX - MIN| is below 10, else 0.
int axisDecimals(const tachse& axis);

// The row of a y value on one y axis with its constants taken once: exactly GetyLIN, for
// mapping many points. Levels are floored at kLowestLevel first.
struct YRow {
    double pixelsPerUnit = 0.0;
    double min = 0.0;
    int starty = 0;
    int stoppy = 0;

    int operator()(float value) const {
        const float level = std::isnan(value) ? kLowestLevel : std::max(value, kLowestLevel);
        const double offset = std::clamp(pixelsPerUnit * (double(level) - min), -1e9, 1e9);
        const long row = stoppy - roundHalfEven(offset);
        return static_cast<int>(std::clamp<long>(row, starty, std::max(starty, stoppy)));
    }
};

// What the producer hands over for one slice: frequencies (Hz, ascending) and levels (dB) of
// equal count, and the slice's depth (ms).
struct WaterfallSlice {
    std::vector<float> hz;
    std::vector<float> db;
    float z = 0.0f;
    std::string text;
};

// The axes the producer sets with the slices.
struct WaterfallRange {
    float fmin = 20.0f;   // Hz: the x axis' lower end
    float fmax = 2000.0f; // Hz: the x axis' upper end (kept for a linear x axis)
    float zMax = 10.0f;   // ms: the depth axis runs from 0 to here
};

class WaterfallChart {
public:
    WaterfallChart();
    WaterfallChart(const WaterfallChart&) = delete;
    WaterfallChart& operator=(const WaterfallChart&) = delete;

    // The plot layout for a paint box of `width` x `height` pixels: the depth shift of the
    // front edge and the back plane.
    void setPaintSize(int width, int height);
    int paintWidth() const { return m_paintWidth; }
    int paintHeight() const { return m_paintHeight; }

    // The producer's slices (at most kSlices, each cut to kSlicePoints; points whose frequency
    // is no number are left out, levels floored at kLowestLevel), shown visible against y1, and
    // the axes: x logarithmic from fmin over 2 decades when fmin is at least 100 Hz, else 3;
    // y1 and y2 -25 .. 25 dB; z 0 .. zMax; `xyzdataZLines` the slice count.
    void setSlices(std::span<const WaterfallSlice> slices, const WaterfallRange& range);

    // Slice j, 1..kSlices (forced into that range).
    tdata& slice(int j);
    const tdata& slice(int j) const;
    // Slices to draw: `xyzdataZLines`, at most kSlices.
    int sliceCount() const { return std::clamp<int>(xyzdataZLines, 0, kSlices); }
    // The slice's valid points: DATAxCount, at most kSlicePoints.
    static std::uint32_t pointCount(const tdata& slice);
    // The y axis a slice is drawn against: 2 for DATAMODE 2, else 1.
    static int sliceAxis(const tdata& slice) { return slice.DATAMODE == 2 ? 2 : 1; }

    // Value -> pixel (paint-box coordinates, y downwards); results lie on the back plane.
    int GetXLIN(float value) const;
    int GetXlogF(float frequency) const;
    // GetXlogF on a logarithmic x axis, GetXLIN otherwise: the column of a drawn point.
    int xPixel(float value) const;
    // Axis 0 counts as 1, anything above 2 as 2. An empty range gives the bottom row.
    int GetyLIN(int axis, float value) const;
    YRow yRow(int axis) const;
    // The depth shift of a slice at depth z, pixels: left by Getxvonz, down by Getyvonz;
    // within 0 .. d3xoff and 0 .. d3yoff.
    int Getxvonz(float z) const;
    int Getyvonz(float z) const;

    // Pixel -> value.
    float GetflinX(int column) const;
    float GetflogX(int column) const;
    // GetflogX on a logarithmic x axis, GetflinX otherwise.
    float xAtColumn(int column) const;
    float GetYVvonYPixel(int row, int axis) const;

    // Slices Data[1..kSlices] (index 0 unused).
    std::vector<tdata> Data;
    // y1 (left) and y2 (right) (index 0 unused).
    std::array<tachse, 3> YAchse;
    tachse xAchse;
    tachse zachse;
    int xyzdataZLines = 0; // slices drawn, 0..kSlices
    int ShortTxtHeight = 0;
    TColor BackGroundColor = 0xFFFFFF;
    TColor DataLineColor = 0;
    // The back plane, paint-box pixels.
    int Startx = 0;
    int Stoppx = 0;
    int Starty = 0;
    int Stoppy = 0;
    // The depth shift of the front edge: left by d3xoff, down by d3yoff.
    int d3xoff = 0;
    int d3yoff = 0;
    tCursor Cursor;
    std::string versionsinfo; // text at the top right
    TMessdatentyp Messdaten;  // the slice the cursor reads

private:
    int m_paintWidth = 0;
    int m_paintHeight = 0;
};

} // namespace z5::charts::waterfall

namespace z5::charts {
using waterfall::WaterfallChart;
} // namespace z5::charts
