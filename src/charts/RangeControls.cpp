/*
 * Moves the x- and y-range boxes into the chart's axes and fills them from the axes. Box texts
 * count only as whole integers, with an optional leading sign and nothing else. Axis values go
 * back into the boxes rounded half-even. The x change writes the log switch and the decades before
 * it parses any text. The y boxes keep the two ends at least 10 apart by pushing the other end and
 * reporting its new value, then let the chart round its grid lines.
 */
#include "charts/RangeControls.h"

#include "charts/ChartNumberText.h"
#include "charts/XyChart.h"

#include <charconv>

namespace z5::charts {

namespace {

// Least span the y-range boxes leave between the two ends.
constexpr float kLeastYSpan = 10.0f;
// The decade box lists 1..4 decades as item indices 0..3.
constexpr int kDecadeChoices = 4;

// std::from_chars accepts a leading '-' but not '+', so one '+' is stepped over first. An empty
// text, "+" alone, trailing characters such as "12a" or an out-of-range value all give nullopt.
std::optional<int> integerText(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

} // namespace

XRangeInput defaultXRangeInput() {
    return {"20", "20000", 2, true};
}

XRangeInput xRangeInputOf(const XyChart& chart) {
    return {std::to_string(roundHalfEven(chart.xAchse.MIN)),
            std::to_string(roundHalfEven(chart.xAchse.MAX)), decadeIndexOf(chart),
            chart.xAchse.LOGMODE};
}

bool cbxyDekadenChange(XyChart& chart, const XRangeInput& input) {
    if (input.fmin.empty() || (!input.logDown && input.fmaxlin.empty())) {
        return false;
    }
    tachse& x = chart.xAchse;
    x.LOGMODE = input.logDown;
    // Lines holds the decade count, so item index 2 becomes 3 decades.
    x.Lines = static_cast<std::uint8_t>(input.decadeIndex + 1);
    const auto min = integerText(input.fmin);
    // The log switch and decades are already written, so a non-integer min still reports a change
    // that needs a redraw.
    if (!min) {
        return true;
    }
    x.MIN = static_cast<float>(*min);
    // On a logarithmic axis the upper end is not read from the box; `fmaxlin` applies only to a
    // linear axis.
    if (!input.logDown) {
        if (const auto max = integerText(input.fmaxlin)) {
            x.MAX = static_cast<float>(*max);
        }
    }
    return true;
}

int decadeIndexOf(const XyChart& chart) {
    const int decades = chart.xAchse.Lines;
    return decades >= 1 && decades <= kDecadeChoices ? decades - 1 : 2;
}

YRangeEdit edyfmaxExit(XyChart& chart, const std::string& text) {
    const auto value = integerText(text);
    if (!value) {
        return {};
    }
    tachse& y = chart.YAchse[chart.channelAxis(chart.xykanal)];
    y.MAX = static_cast<float>(*value);
    YRangeEdit edit{true, std::nullopt};
    // For example, with MIN 95 and a new MAX of 100, 95 >= 90, so MIN becomes 90 and the min box
    // is told to show 90.
    if (y.MIN >= y.MAX - kLeastYSpan) {
        y.MIN = y.MAX - kLeastYSpan;
        edit.otherBoxText = static_cast<int>(roundHalfEven(y.MIN));
    }
    chart.roundYLines();
    return edit;
}

YRangeEdit edyfminExit(XyChart& chart, const std::string& text) {
    const auto value = integerText(text);
    if (!value) {
        return {};
    }
    tachse& y = chart.YAchse[chart.channelAxis(chart.xykanal)];
    y.MIN = static_cast<float>(*value);
    YRangeEdit edit{true, std::nullopt};
    // For example, with MAX 50 and a new MIN of 45, 50 <= 55, so MAX becomes 55.
    if (y.MAX <= y.MIN + kLeastYSpan) {
        y.MAX = y.MIN + kLeastYSpan;
        edit.otherBoxText = static_cast<int>(roundHalfEven(y.MAX));
    }
    chart.roundYLines();
    return edit;
}

} // namespace z5::charts
