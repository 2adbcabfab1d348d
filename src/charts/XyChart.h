#pragma once

#include "charts/ChartNumberText.h"
#include "charts/ChartRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace z5::charts {

// Default channel colours 1..6 (index 0 unused): red, green, blue, teal, orange, olive.
inline constexpr std::array<TColor, 7> kDefaultChannelColours = {
    0, 0x0000FF, 0x008000, 0xFF0000, 0x808000, 0x008CFF, 0x008080};

// The y transform of one axis with its constants taken once, for mapping many points:
// exactly GetyLIN.
struct YMapping {
    double pixelsPerUnit = 0.0;
    double min = 0.0;
    int starty = 0;
    int stoppy = 0;

    // Inline: it runs for every point drawn. A value without a row (NaN, infinite) gives the
    // frame's top; curves leave such points out before they get here.
    int operator()(float value) const {
        const double offset = pixelsPerUnit * (double(value) - min);
        if (!std::isfinite(offset)) {
            return starty;
        }
        const long row = stoppy - roundHalfEven(std::clamp(offset, -1e9, 1e9));
        return static_cast<int>(std::clamp<long>(row, starty, std::max(starty, stoppy)));
    }
};

// Height of the legend band, pixels.
inline constexpr int kLegendBandHeight = 39;

// The XY chart's state `Txy` without its widgets: channels, limit curves, axes, markers,
// cursor and texts, the plot frame in paint-box pixels and the transforms between values and
// pixels. Field names are the chart's own. About 2.5 MiB: allocate it on the heap
// (std::make_unique). Main thread only.
class XyChart {
public:
    XyChart();
    XyChart(const XyChart&) = delete;
    XyChart& operator=(const XyChart&) = delete;

    // Plot frame for a paint box of `width` x `height` pixels.
    void setPaintSize(int width, int height);
    int paintWidth() const { return m_paintWidth; }
    int paintHeight() const { return m_paintHeight; }

    // Value -> pixel (paint-box coordinates, y downwards); results lie inside the frame.
    int GetXLIN(float value) const;
    int GetXlogF(float frequency) const;
    // GetXlogF on a logarithmic x axis, GetXLIN otherwise: the column of a drawn point.
    int xPixel(float value) const;
    // Axis numbers outside 1..2 are forced into it. An empty range (MIN = MAX) is repaired
    // to 0..100 in place first.
    int GetyLIN(int axis, float value);
    // GetyLIN's constants for `axis` (repairing an empty range as GetyLIN does).
    YMapping yMapping(int axis);

    // Pixel -> value.
    float GetflinX(int column) const;
    float GetflogX(int column) const;
    float GetYVvonYPixel(int row, int axis) const;

    // x axis over the current channel's points (`xAchseAufMax`).
    void xAchseAufMax();
    // x axis from lower to upper: linear with 10 divisions, or logarithmic from at least
    // 20 Hz with at most 4 decades covering `upper` (`SetxAchseMinMax`).
    void SetxAchseMinMax(float lower, float upper, bool logarithmic);
    // Automatic y scaling (`yautostart`), when the current channel has points: each y axis over
    // the visible channels drawn against it, ignoring cleared peak-hold points (-1000).
    void yautostart();
    // After y axis 1 got its ends from elsewhere (a typed value, the standard range): the grid
    // steps that put round labels on it, most of them between 4 and 10; 10 when none does.
    void roundYLines();

    void SetMarkerVar(int marker, int yAxis, bool on, const std::string& text, float y, float x);
    void SetMarkerOff();
    bool IsMarkerVisible() const;

    // The texts of the view shown (BasisMode): a text a measurement left for another view is
    // kept but not shown.
    const std::string& shownChannelText(int channel) const;
    const std::string& shownTitle() const;
    const std::string& shownGraphText() const;

    bool hasPoints(int channel) const;
    // The channel loses its points, short text and unit text.
    void clearChannel(int channel);
    // The y axis (1 or 2) a channel is drawn against.
    int channelAxis(int channel) const;

    // Channels: Data[1..6]; Data[0] is the channel copy buffer.
    std::array<tdata, 7> Data;
    // Reference-limit curves Intervall[1..2] (index 0 unused).
    std::array<tdata, 3> Intervall;
    // y1 (left) and y2 (right) (index 0 unused).
    std::array<tachse, 3> YAchse;
    tachse xAchse;
    tCursordata xyCursor;
    tMarker xyMarker;
    TMessdatentyp Messdaten; // only XYGrafikText is drawn

    int xykanal = 1; // current channel 1..6
    std::string Longtxt;
    std::uint8_t LongtxtView = 0; // the data slot whose view shows Longtxt; 0: every view
    TColor Longtxtcolor = 0;
    int ShortTxtHeight = kLegendBandHeight;
    bool ShortTxtVisible = true;
    TColor BackGroundColor = 0xFFFFFF;
    TColor LineColor = 0;
    // Plot frame, paint-box pixels.
    int Startx = 0;
    int Stoppx = 0;
    int Starty = 0;
    int Stoppy = 0;
    int BasisMode = 0;  // data slot shown; 1 once the main window has set up the chart
    int GrafikMode = 1; // 1 = line chart, other values = bar chart
    std::array<std::string, 7> ShowOptionString; // one note per channel 1..6
    std::string versionsinfo;
    bool MessAbruch = false;
    float yminstd = 0.0f; // standard y range of the slot shown; not used for drawing
    float ymaxstd = 0.0f;

private:
    int m_paintWidth = 0;
    int m_paintHeight = 0;
};

} // namespace z5::charts
