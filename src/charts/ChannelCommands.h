#pragma once

#include "charts/Smoothing.h"

#include <string>
#include <vector>

// What the chart window's buttons do to the chart: the channel clipboard, deleting, smoothing,
// moving a channel between the y axes and the axis steps. Plain C++, no Qt; the questions and
// messages go through ChartDialogs. Each command returns the channels whose points changed,
// which the caller writes back to the curve store. Main thread only.
namespace z5::charts {

class XyChart;

// The chart's questions and messages; the window answers them with its dialogs.
class ChartDialogs {
public:
    virtual ~ChartDialogs() = default;
    // A warning with Yes/No; true for Yes.
    virtual bool confirm(const std::string& text) = 0;
    virtual void error(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
};

using ChangedChannels = std::vector<int>;

// `kop`: the current channel into the copy buffer (Data[0]).
ChangedChannels kop(XyChart& chart, ChartDialogs& dialogs);
// `einf`: the copy buffer into the current channel, in the data slot the chart shows, keeping
// the channel's colour; asks before it replaces data. The buffer is then empty.
ChangedChannels einf(XyChart& chart, ChartDialogs& dialogs);
// Copy (`kop`), then delete (`del`) without a question.
ChangedChannels cutChannel(XyChart& chart, ChartDialogs& dialogs);
// `del`: the current channel loses its points and text and is hidden; `ask` asks first.
ChangedChannels del(XyChart& chart, ChartDialogs& dialogs, bool ask);
// "All": asks, then deletes channels 1..6.
ChangedChannels clearAllChannels(XyChart& chart, ChartDialogs& dialogs);

// Smooths `channel` 1/n octave (the "Smooth" box's item); the average follows the channel's
// unit (dB by power, degrees as angles). Empty channels and "off" do nothing; a linear x
// axis and frequencies at or below 0 Hz are refused with a message. With `ask`, "Apply
// change? Channel: n" decides; a No restores the channel exactly.
ChangedChannels smoothproc(XyChart& chart, ChartDialogs& dialogs, int channel, int item, bool ask);
// The same with the band width given as 1/n octave (n >= 1; the remote "SMOOTH n").
ChangedChannels smoothing(XyChart& chart, ChartDialogs& dialogs, int channel, int n, bool ask);

// "Chart+" / "Chart-": adds `offset` to the current channel's y values.
ChangedChannels offsetChannel(XyChart& chart, float offset);

// "y1/y2": the current channel moves to the other y axis; y2's labels show once used.
void swapChannelAxis(XyChart& chart);
// "All-Ch" down: only the current channel is visible; up: all are.
void ZeigeNurAktuellKanal(XyChart& chart, bool only);
// "y+" / "y-": the current channel's y axis moves by `step`.
void shiftYAxis(XyChart& chart, float step);
// "x+" / "x-" on a logarithmic axis: MIN doubles or halves with the decades kept, back to
// 20 Hz .. 20 kHz above 80 kHz and at least 20 Hz; on a linear axis the span moves by a
// tenth up or down.
void stepXAxis(XyChart& chart, bool up);

} // namespace z5::charts
