#include "charts/XyChart.h"

#include "charts/AxisColumns.h"
#include "charts/ChartNumberText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace z5::charts {

namespace {

// Frame margins, pixels: left axis labels, right axis labels, title row, x labels below.
constexpr int kFrameLeft = 41;
constexpr int kFrameRightMargin = 40;
constexpr int kFrameTop = 25;
constexpr int kFrameBottomMargin = 35;

constexpr float kLowestLogFrequency = 20.0f; // Hz
constexpr int kMostDecades = 4;
// How far (in decades) the data may reach past the last whole decade of a log axis.
constexpr double kDecadeSlack = 0.05;

// An automatic y axis has at most this many grid steps.
constexpr int kMostAutoYLines = 10;

// The 1-2-5 step (1, 2, 5 times a power of ten) that splits `span` into at most
// kMostAutoYLines steps.
double niceStep(double span) {
    const double rough = span / kMostAutoYLines;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= rough * (1.0 - 1e-9)) {
            return multiple * magnitude;
        }
    }
    return 10.0 * magnitude;
}

// How round a grid step is: 0 for 1, 2 or 5 times a power of ten, 1 for another single
// significant digit (40, 0.3), 2 for 2.5 or 25, 3 for anything else.
int stepRoundness(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / magnitude;
    const auto near = [mantissa](double m) { return std::abs(mantissa - m) < 1e-6; };
    if (near(1.0) || near(2.0) || near(5.0)) {
        return 0;
    }
    if (std::abs(mantissa - std::round(mantissa)) < 1e-6) {
        return 1;
    }
    return near(2.5) ? 2 : 3;
}

int forcedAxis(int axis) {
    return std::clamp(axis, 1, 2);
}

} // namespace

XyChart::XyChart() {
    for (int axis = 1; axis <= 2; ++axis) {
        tachse& y = YAchse[axis];
        y.MIN = 0.0f;
        y.MAX = 100.0f;
        y.Lines = 10;
        y.AMin = -32767.0f;
        y.Amax = 32767.0f;
        y.StdMin = 0.0f;
        y.StdMax = 100.0f;
    }
    xAchse.LOGMODE = true;
    xAchse.Lines = 3;
    xAchse.MIN = 20.0f;
    xAchse.MAX = 2000.0f;
    xAchse.AMin = 10.0f;
    xAchse.Amax = 200000.0f;
    xAchse.INFO = "f/Hz";
    for (int channel = 0; channel <= kChartChannels; ++channel) {
        Data[channel].DATACOLOR = kDefaultChannelColours[channel];
    }
    for (tdata& limit : Intervall) {
        limit.DATAVISIBLE = false;
        limit.DATATAG = 0;
    }
    setPaintSize(600, 400);
}

void XyChart::setPaintSize(int width, int height) {
    m_paintWidth = width;
    m_paintHeight = height;
    Startx = kFrameLeft;
    Stoppx = width - kFrameRightMargin;
    Starty = kFrameTop;
    Stoppy = height - ShortTxtHeight - kFrameBottomMargin;
}

int XyChart::GetXLIN(float value) const {
    return linearColumn(value, xAchse.MIN, xAchse.MAX, Startx, Stoppx);
}

int XyChart::GetXlogF(float frequency) const {
    return logColumn(frequency, xAchse.MIN, xAchse.Lines, Startx, Stoppx);
}

int XyChart::xPixel(float value) const {
    return xAchse.LOGMODE ? GetXlogF(value) : GetXLIN(value);
}

YMapping XyChart::yMapping(int axis) {
    tachse& y = YAchse[forcedAxis(axis)];
    if (y.MAX == y.MIN) {
        y.MIN = 0.0f;
        y.MAX = 100.0f;
    }
    return {(Stoppy - Starty) / (double(y.MAX) - y.MIN), y.MIN, Starty, Stoppy};
}

int XyChart::GetyLIN(int axis, float value) {
    return yMapping(axis)(value);
}

float XyChart::GetflinX(int column) const {
    return static_cast<float>(xAchse.MIN + double(column - Startx) *
                                               (double(xAchse.MAX) - xAchse.MIN) /
                                               (Stoppx - Startx));
}

float XyChart::GetflogX(int column) const {
    if (column <= Startx) {
        return 0.0f;
    }
    const double value =
        xAchse.MIN * std::pow(10.0, double(xAchse.Lines) * (column - Startx) / (Stoppx - Startx));
    return std::isfinite(value) ? static_cast<float>(value) : 0.0f;
}

float XyChart::GetYVvonYPixel(int row, int axis) const {
    const tachse& y = YAchse[forcedAxis(axis)];
    return static_cast<float>(y.MAX -
                              double(row - Starty) * (double(y.MAX) - y.MIN) / (Stoppy - Starty));
}

void XyChart::xAchseAufMax() {
    const tdata& channel = Data[std::clamp(xykanal, 1, kChartChannels)];
    if (channel.DATAxCount == 0) {
        return;
    }
    xAchse.MIN = channel.DATAx[0];
    xAchse.MAX = channel.DATAx[channel.DATAxCount - 1];
    if (!xAchse.LOGMODE) {
        return;
    }
    xAchse.MIN = std::max(xAchse.MIN, kLowestLogFrequency);
    const double a = std::max(std::log10(double(xAchse.MIN)), 1.0);
    const double b = xAchse.MAX > 0.0f ? std::max(std::log10(double(xAchse.MAX)), 2.0) : 2.0;
    int lines = static_cast<int>(std::trunc(b)) - static_cast<int>(std::trunc(a));
    if ((b - a) - lines > kDecadeSlack) {
        ++lines;
    }
    lines = std::max(lines, 1);
    if (lines == 1 && xAchse.MIN > 10000.0f) {
        lines = 2;
        xAchse.MIN = static_cast<float>(roundHalfEven(xAchse.MIN / 10.0));
    }
    if (lines >= kMostDecades) {
        lines = kMostDecades;
        xAchse.MIN = kLowestLogFrequency;
    }
    xAchse.Lines = static_cast<std::uint8_t>(lines);
}

void XyChart::SetxAchseMinMax(float lower, float upper, bool logarithmic) {
    xAchse.LOGMODE = logarithmic;
    xAchse.MIN = lower;
    xAchse.MAX = upper;
    const double workingUpper = lower > upper ? double(lower) + 10.0 : double(upper);
    if (!logarithmic) {
        xAchse.Lines = 10;
        return;
    }
    if (xAchse.MIN == 0.0f) {
        xAchse.MIN = kLowestLogFrequency;
    }
    // A range that is not positive has no decades: it gets the least, one.
    const double decadeSpan =
        std::trunc(std::log10(double(xAchse.MAX))) - std::trunc(std::log10(double(xAchse.MIN)));
    int lines = std::isfinite(decadeSpan) ? std::max(static_cast<int>(decadeSpan), 1) : 1;
    // An upper end a little above the last decade (the acoustic range's 21 kHz over 20 Hz)
    // adds no decade, as the full-range view allows: 20 Hz .. 200 kHz hid the curve in the left
    // three quarters.
    if (workingUpper > double(lower) * std::pow(10.0, lines + kDecadeSlack)) {
        ++lines;
        xAchse.MIN = static_cast<float>(workingUpper / std::pow(10.0, lines));
    }
    xAchse.MIN = std::max(xAchse.MIN, kLowestLogFrequency);
    lines = std::min(lines, kMostDecades);
    xAchse.Lines = static_cast<std::uint8_t>(lines);
    xAchse.MAX = static_cast<float>(xAchse.MIN * std::pow(10.0, lines));
}

void XyChart::yautostart() {
    if (!hasPoints(xykanal)) {
        return;
    }
    // Each y axis from the channels drawn against it.
    for (int axisNumber = 1; axisNumber <= 2; ++axisNumber) {
        float smallest = std::numeric_limits<float>::max();
        float largest = std::numeric_limits<float>::lowest();
        for (int k = 1; k <= kChartChannels; ++k) {
            const tdata& channel = Data[k];
            if (!channel.DATAVISIBLE || channel.DATAxCount < 2 || channelAxis(k) != axisNumber) {
                continue;
            }
            // Values that are not finite are not drawn, and points at or below -999 are the
            // markers of a cleared peak-hold curve: neither stretches the axis.
            const std::uint32_t count = std::min(channel.DATAxCount, kChartPoints);
            for (std::uint32_t i = 0; i < count; ++i) {
                const float y = channel.DATAy[i];
                if (isChartReading(y)) {
                    smallest = std::min(smallest, y);
                    largest = std::max(largest, y);
                }
            }
        }
        if (smallest > largest) {
            continue; // no visible channel with a line on this axis
        }
        // Round ends on a 1-2-5 step that holds the curves, whatever their size (0.02 % of
        // distortion as well as a spectrum's -140 dB): the grid's labels are multiples of it.
        double low = smallest;
        double high = largest;
        // A curve flat within a thousandth of its size (a cable at 0 dB with a little noise,
        // a resistor) gets a range of a tenth of its size either side; one flat about 0 gets
        // +-1, not a range of millionths that turns the noise into the picture.
        const double magnitude = std::max(std::abs(low), std::abs(high));
        if (high - low <= 1e-3 * std::max(magnitude, 1.0)) {
            const double centre = (low + high) / 2.0;
            const double pad = magnitude > 1e-3 ? magnitude * 0.1 : 1.0;
            low = centre - pad;
            high = centre + pad;
        }
        // The stored floats sit a hair off their decimal values: 0.05 must end on 0.05.
        constexpr double kSlack = 1e-6;
        double step = niceStep(high - low);
        double min = std::floor(low / step + kSlack) * step;
        double max = std::ceil(high / step - kSlack) * step;
        while ((max - min) / step > kMostAutoYLines + kSlack) {
            step = niceStep(max - min);
            min = std::floor(low / step + kSlack) * step;
            max = std::ceil(high / step - kSlack) * step;
        }
        tachse& axis = YAchse[axisNumber];
        axis.MIN = static_cast<float>(min);
        axis.MAX = static_cast<float>(max);
        if (axisNumber == 1) {
            // The grid follows the first axis.
            axis.Lines = static_cast<std::uint8_t>(std::lround((max - min) / step));
        }
    }
}

namespace {

const std::string& inView(const std::string& text, int textView, int shownView) {
    static const std::string kNone;
    return textView == 0 || textView == shownView ? text : kNone;
}

} // namespace

const std::string& XyChart::shownChannelText(int channel) const {
    const tdata& data = Data[std::clamp(channel, 1, kChartChannels)];
    return inView(data.DATASHORTTXT, data.textView, BasisMode);
}

const std::string& XyChart::shownTitle() const {
    return inView(Longtxt, LongtxtView, BasisMode);
}

const std::string& XyChart::shownGraphText() const {
    return inView(Messdaten.XYGrafikText, Messdaten.grafikTextView, BasisMode);
}

void XyChart::roundYLines() {
    constexpr int kFewestLines = 4;
    constexpr int kDefaultLines = 10;
    tachse& y = YAchse[1];
    const double span = double(y.MAX) - y.MIN;
    int best = kDefaultLines;
    int bestRoundness = 3;
    for (int lines = kMostAutoYLines; span > 0.0 && lines >= kFewestLines; --lines) {
        const double step = span / lines;
        const double first = y.MIN / step;
        if (std::abs(first - std::round(first)) > 1e-6 * std::max(1.0, std::abs(first))) {
            continue; // the labels would not fall on multiples of the step
        }
        const int roundness = stepRoundness(step);
        if (roundness < bestRoundness) {
            best = lines;
            bestRoundness = roundness;
        }
    }
    y.Lines = static_cast<std::uint8_t>(best);
}

void XyChart::SetMarkerVar(int marker, int yAxis, bool on, const std::string& text, float y,
                           float x) {
    if (marker < 1 || marker > 2) {
        return;
    }
    xyMarker.bWerteausYAchse = static_cast<std::uint8_t>(yAxis);
    xyMarker.bMarkerOn[marker] = on;
    xyMarker.stMarkerText[marker] = text;
    xyMarker.y[marker] = y;
    xyMarker.x[marker] = x;
}

void XyChart::SetMarkerOff() {
    for (int marker = 1; marker <= 2; ++marker) {
        xyMarker.bMarkerOn[marker] = false;
        xyMarker.stMarkerText[marker].clear();
    }
    xyMarker.bWerteausYAchse = 1;
}

bool XyChart::IsMarkerVisible() const {
    return xyMarker.bMarkerOn[1] || xyMarker.bMarkerOn[2];
}

bool XyChart::hasPoints(int channel) const {
    return channel >= 1 && channel <= kChartChannels && Data[channel].DATAxCount > 0;
}

void XyChart::clearChannel(int channel) {
    if (channel < 1 || channel > kChartChannels) {
        return;
    }
    Data[channel].DATAxCount = 0;
    Data[channel].DATASHORTTXT.clear();
    Data[channel].dataeinheit.clear();
}

int XyChart::channelAxis(int channel) const {
    return Data[std::clamp(channel, 1, kChartChannels)].DATAMODE == 2 ? 2 : 1;
}

} // namespace z5::charts
