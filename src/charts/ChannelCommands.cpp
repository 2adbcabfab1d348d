/*
 * Edits the chart's data channels 1 .. kChartChannels. Data[0] serves as a one-entry clipboard for
 * copy, cut and paste, and the other commands delete, clear, smooth or offset channels, or move
 * the current channel's axes. The current channel is xykanal clamped into range. Commands return
 * the numbers of the channels whose data they changed: empty when they refuse, are declined, or
 * change only the buffer; errors and questions go through ChartDialogs.
 */
#include "charts/ChannelCommands.h"

#include "charts/XyChart.h"

#include <algorithm>
#include <memory>

namespace z5::charts {

namespace {

constexpr float kLowestLogHz = 20.0f;
constexpr float kHighestLogHz = 80000.0f;
constexpr float kDefaultLowHz = 20.0f;
constexpr float kDefaultHighHz = 20000.0f;
constexpr float kLowestAllowedHz = 15.0f;

int current(const XyChart& chart) {
    return std::clamp(chart.xykanal, 1, kChartChannels);
}

void emptyChannel(tdata& channel) {
    channel.DATAxCount = 0;
    channel.DATASHORTTXT.clear();
    channel.DATAVISIBLE = false;
}

} // namespace

ChangedChannels kop(XyChart& chart, ChartDialogs& dialogs) {
    const int k = current(chart);
    if (!chart.hasPoints(k)) {
        dialogs.error("No data in channel =" + std::to_string(k));
        return {};
    }
    // The whole channel record is copied, including colour, tag and visibility; nothing is
    // returned because only the buffer changed.
    chart.Data[0] = chart.Data[k];
    return {};
}

ChangedChannels einf(XyChart& chart, ChartDialogs& dialogs) {
    const int k = current(chart);
    tdata& buffer = chart.Data[0];
    if (buffer.DATAxCount == 0) {
        dialogs.error("No data to insert");
        return {};
    }
    if (chart.hasPoints(k) && !dialogs.confirm("Target channel contains data. Deleting?")) {
        return {};
    }
    tdata& target = chart.Data[k];
    // The target keeps its own colour and, when BasisMode lies outside 1 .. 6, its own tag.
    const TColor colour = target.DATACOLOR;
    const std::uint8_t slot = target.DATATAG;
    target = buffer;
    target.DATACOLOR = colour;
    // Into the slot on screen, never silently into the one the copy came from.
    target.DATATAG = chart.BasisMode >= 1 && chart.BasisMode <= 6
                         ? static_cast<std::uint8_t>(chart.BasisMode)
                         : slot;
    target.DATAVISIBLE = true;
    buffer.DATAxCount = 0; // one copy, one paste
    return {k};
}

ChangedChannels cutChannel(XyChart& chart, ChartDialogs& dialogs) {
    const int k = current(chart);
    if (!chart.hasPoints(k)) {
        dialogs.error("No data to insert");
        return {};
    }
    // No confirmation is asked, since the data is kept in the buffer.
    kop(chart, dialogs);
    return del(chart, dialogs, false);
}

ChangedChannels del(XyChart& chart, ChartDialogs& dialogs, bool ask) {
    const int k = current(chart);
    if (!chart.hasPoints(k)) {
        dialogs.error("Channel empty");
        return {};
    }
    if (ask && !dialogs.confirm("Delete data in channel " + std::to_string(k) + "?")) {
        return {};
    }
    emptyChannel(chart.Data[k]);
    return {k};
}

ChangedChannels clearAllChannels(XyChart& chart, ChartDialogs& dialogs) {
    if (!dialogs.confirm("Clear data in all channels?")) {
        return {};
    }
    ChangedChannels changed;
    for (int k = 1; k <= kChartChannels; ++k) {
        if (chart.hasPoints(k)) {
            changed.push_back(k);
        }
        // Every channel is emptied, including those without points, but only those that had points
        // are reported.
        emptyChannel(chart.Data[k]);
    }
    return changed;
}

ChangedChannels smoothproc(XyChart& chart, ChartDialogs& dialogs, int channel, int item, bool ask) {
    return smoothing(chart, dialogs, channel, smoothingDivisor(item), ask);
}

ChangedChannels smoothing(XyChart& chart, ChartDialogs& dialogs, int channel, int n, bool ask) {
    // A bad channel number, an empty channel or a non-positive n is refused without a message.
    if (channel < 1 || channel > kChartChannels || !chart.hasPoints(channel) || n <= 0) {
        return {};
    }
    if (!chart.xAchse.LOGMODE) {
        dialogs.information("Only \"x log\" mode");
        return {};
    }
    tdata& data = chart.Data[channel];
    // DATAxCount is capped at kChartPoints so the spans stay inside the point arrays.
    const std::uint32_t count = std::min(data.DATAxCount, kChartPoints);
    std::vector<float> x;
    std::vector<float> y;
    const SmoothingStatus status =
        smoothOctaveBands(std::span<const float>(data.DATAx.data(), count),
                          std::span<const float>(data.DATAy.data(), count), n,
                          bandAverageOfUnit(data.dataeinheit), x, y);
    if (status == SmoothingStatus::NotPositive) {
        dialogs.information("Smoothing needs frequencies above 0 Hz");
        return {};
    }
    if (status != SmoothingStatus::Smoothed) {
        return {};
    }
    // The points as they were, for a No.
    const std::vector<float> keptX(data.DATAx.begin(), data.DATAx.begin() + count);
    const std::vector<float> keptY(data.DATAy.begin(), data.DATAy.begin() + count);
    // The smoothed points are written before the question, so the channel already holds them while
    // the confirmation is open.
    std::copy(x.begin(), x.end(), data.DATAx.begin());
    std::copy(y.begin(), y.end(), data.DATAy.begin());
    data.DATAxCount = static_cast<std::uint32_t>(x.size());
    if (ask && !dialogs.confirm("Apply change? Channel: " + std::to_string(channel))) {
        std::copy(keptX.begin(), keptX.end(), data.DATAx.begin());
        std::copy(keptY.begin(), keptY.end(), data.DATAy.begin());
        // The kept copies and the old count put the channel back exactly as it was.
        data.DATAxCount = count;
        return {};
    }
    return {channel};
}

ChangedChannels offsetChannel(XyChart& chart, float offset) {
    const int k = current(chart);
    if (!chart.hasPoints(k)) {
        return {};
    }
    tdata& data = chart.Data[k];
    const std::uint32_t count = std::min(data.DATAxCount, kChartPoints);
    std::for_each(data.DATAy.begin(), data.DATAy.begin() + count,
                  [offset](float& y) { y += offset; });
    return {k};
}

void swapChannelAxis(XyChart& chart) {
    tdata& data = chart.Data[current(chart)];
    // Toggles between modes 2 and 1; any other mode becomes 2, and switching to 2 also turns on
    // the y axis at index 2.
    if (data.DATAMODE == 2) {
        data.DATAMODE = 1;
    } else {
        data.DATAMODE = 2;
        chart.YAchse[2].ACHSEOFF = false;
    }
}

void ZeigeNurAktuellKanal(XyChart& chart, bool only) {
    for (int k = 1; k <= kChartChannels; ++k) {
        // With only false, every channel is made visible.
        chart.Data[k].DATAVISIBLE = !only || k == current(chart);
    }
}

void shiftYAxis(XyChart& chart, float step) {
    tachse& axis = chart.YAchse[chart.channelAxis(current(chart))];
    // Both ends move by the same step, so the span is unchanged.
    axis.MIN += step;
    axis.MAX += step;
}

void stepXAxis(XyChart& chart, bool up) {
    tachse& x = chart.xAchse;
    if (!x.LOGMODE) {
        // Example: for 0 .. 100 the step is 10; up gives 10 .. 110, while down from MIN 0 is
        // refused because MIN would fall below 0.
        const float step = (x.MAX - x.MIN) / 10.0f;
        if (up) {
            x.MIN += step;
            x.MAX += step;
        } else if (x.MIN - step >= 0.0f) {
            x.MIN -= step;
            x.MAX -= step;
        }
        return;
    }
    x.MIN *= up ? 2.0f : 0.5f;
    float max = x.MIN;
    for (int d = 0; d < x.Lines; ++d) {
        max *= 10.0f;
    }
    x.MAX = max;
    // Continuing, 80 .. 80000 is kept, but 160 .. 160000 exceeds 80000 Hz and the axis returns to
    // 20 .. 20000 Hz.
    if (x.MAX > kHighestLogHz) {
        x.MAX = kDefaultHighHz;
        x.MIN = kDefaultLowHz;
    }
    // A MIN under 15 Hz, such as 20 Hz halved to 10 Hz, is raised to 20 Hz.
    if (x.MIN < kLowestAllowedHz) {
        x.MIN = kLowestLogHz;
    }
}

} // namespace z5::charts
