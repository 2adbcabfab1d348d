#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace z5::charts {

// Points one chart channel holds. Longer store curves are cut to their first kChartPoints.
inline constexpr std::uint32_t kChartPoints = 32768;
inline constexpr int kChartChannels = 6;

// A y value the chart counts as a reading: finite and above -999 (a cleared peak-hold curve
// holds -1000 everywhere).
inline bool isChartReading(float y) {
    return std::isfinite(y) && y > -999.0f;
}

// A colour as 0x00BBGGRR.
using TColor = std::uint32_t;

using tdataxy = std::array<float, kChartPoints>;

// One chart channel (also a reference-limit curve and the channel copy buffer). 256 KiB: it
// lives inside the heap-allocated chart, never on the stack.
struct tdata {
    tdataxy DATAx;                // Hz or ms, ascending
    tdataxy DATAy;                // in the unit `dataeinheit`
    std::uint32_t DATAxCount = 0; // valid points; 0 = empty channel
    TColor DATACOLOR = 0;
    std::uint8_t DATAPENSTYLE = 0; // 0 = solid, the only style used
    std::uint8_t DATAPENwidth = 1; // pixels
    std::uint8_t DATAMODE = 1;     // y axis: 1 = y1 (left), 2 = y2 (right)
    std::string DATASHORTTXT;      // legend and channel text, at most 100 characters
    std::uint8_t textView = 0;     // the data slot whose view shows DATASHORTTXT; 0: every view
    bool DATAVISIBLE = true;
    std::uint8_t DATATAG = 1; // data slot 1..6 of the curve store; 0 for limit curves
    float DATADUMMY = 0.0f;   // limit curves: tolerance added to the reference's y values
    std::string dataeinheit;  // y unit text, at most 100 characters
};

// One axis. A logarithmic x axis ends at MIN * 10^Lines; MAX is used by linear axes.
struct tachse {
    float MIN = 0.0f;
    float MAX = 100.0f;
    std::uint8_t Lines = 10; // divisions; decades (1..4) on a logarithmic x axis
    bool LOGMODE = false;    // only the x axis is ever logarithmic
    std::string INFO;        // caption (unit text)
    bool ACHSEOFF = false;   // labels and caption hidden
    TColor TXTCOLOR = 0;
    float Amax = 32767.0f; // limits for zoom and scaling
    float AMin = -32767.0f;
    float StdMin = 0.0f;
    float StdMax = 100.0f;
    bool LineMode = false; // spare
};

// A curve handed to interpolation, and the chart's graph text.
struct TMessdatentyp {
    tdataxy x;
    tdataxy y;
    std::uint32_t eintraege = 0;
    std::uint8_t tag = 0;
    std::string XYGrafikText;        // drawn inside the chart, at most 150 characters
    std::uint8_t grafikTextView = 0; // the data slot whose view shows it; 0: every view
};

// The two markers (index 0 unused).
struct tMarker {
    std::array<float, 3> x{};
    std::array<float, 3> y{};
    std::array<std::string, 3> stMarkerText;
    std::array<bool, 3> bMarkerOn{};
    std::uint8_t bWerteausYAchse = 1; // y axis the marker y values refer to
};

struct tCursordata {
    int x = 0; // pixel of the last mouse position
    int y = 0;
    std::uint8_t index = 1; // channel the cursor reads
    std::uint8_t mode = 0;  // 0 none, 1 vertical lines at x values, 2 horizontal lines at y values
                            // on the cursor channel's axis
    std::array<float, 3> s{}; // the two cursor positions (index 0 unused)
    std::uint8_t sindex = 0;  // positions set: 0, 1 or 2
};

} // namespace z5::charts
