/*
 * Applies the waterfall axis dialog's rules to its field texts. axisFieldsOf fills the fields from
 * the axes, rounding half-even. checkAxisFields corrects only the first rule that fails and
 * reports which field changed and which field flashes. A caller must check again after each
 * correction to reach the later rules. writeAxisFields copies each field that is an integer into
 * the x axis and into both y axes. limitDecades and decadeEndText keep a logarithmic x span within
 * the axis' Amax and label its upper end.
 */
#include "charts/WaterfallAxisFields.h"

#include "charts/ChartNumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace z5::charts::waterfall {

namespace {

// What a field that is no integer is replaced with.
constexpr const char* kDefaultXMin = "100";
constexpr const char* kDefaultXMax = "200";
constexpr const char* kDefaultY1Min = "0";
constexpr const char* kDefaultY1Max = "50";

// The least spans the check leaves: x in Hz, y in dB.
constexpr long kLeastXSpan = 10;
constexpr long kLeastYSpan = 50;

std::string integerString(double value) {
    return std::to_string(roundHalfEven(value));
}

} // namespace

// Same rules as the range boxes, read into a long: one '+' is stepped over, and empty, trailing or
// out-of-range text gives nullopt.
std::optional<long> integerText(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

AxisFields axisFieldsOf(const WaterfallChart& chart) {
    AxisFields fields;
    fields.xMin = integerString(chart.xAchse.MIN);
    fields.xMax = integerString(chart.xAchse.MAX);
    fields.xLog = chart.xAchse.LOGMODE;
    // The clamp lets an axis with 0 or more than 3 decades still map onto a valid choice in the
    // dialog.
    fields.decades = std::clamp<int>(chart.xAchse.Lines, 1, kMostDialogDecades);
    // Only y1 is read, because the write sets y1 and y2 alike.
    fields.y1Max = integerString(chart.YAchse[1].MAX);
    fields.y1Min = integerString(chart.YAchse[1].MIN);
    return fields;
}

AxisCheck checkAxisFields(AxisFields& fields, const WaterfallChart& chart) {
    struct Text {
        std::string& text;
        const char* fallback;
        AxisField field;
    };
    // The list order fixes which defaults come first. Only the first non-integer field is replaced
    // per call, and it is reported with no field flashing.
    for (const Text& t : {Text{fields.xMin, kDefaultXMin, AxisField::XMin},
                          Text{fields.xMax, kDefaultXMax, AxisField::XMax},
                          Text{fields.y1Min, kDefaultY1Min, AxisField::Y1Min},
                          Text{fields.y1Max, kDefaultY1Max, AxisField::Y1Max}}) {
        if (!integerText(t.text)) {
            t.text = t.fallback;
            return {false, t.field, AxisField::None};
        }
    }
    // Every text got past the loop, so each optional holds a value.
    const long xMin = *integerText(fields.xMin);
    const long xMax = *integerText(fields.xMax);
    const long y1Min = *integerText(fields.y1Min);
    const long y1Max = *integerText(fields.y1Max);
    // The least allowed ends are the axes' AMin values rounded half-even, for x and for y1.
    const long xLeast = roundHalfEven(chart.xAchse.AMin);
    const long yLeast = roundHalfEven(chart.YAchse[1].AMin);
    if (xMin < xLeast) {
        fields.xMin = std::to_string(xLeast);
        return {false, AxisField::XMin, AxisField::XMin};
    }
    if (xMin >= xMax) {
        // For example, x min 500 and x max 400 become x max "510", with x min flashing.
        fields.xMax = std::to_string(xMin + kLeastXSpan);
        return {false, AxisField::XMax, AxisField::XMin};
    }
    if (y1Min < yLeast) {
        fields.y1Min = std::to_string(yLeast);
        return {false, AxisField::Y1Min, AxisField::Y1Min};
    }
    if (y1Min >= y1Max) {
        // For example, y1 min 20 and y1 max 10 become y1 max "70", with y1 max flashing.
        fields.y1Max = std::to_string(y1Min + kLeastYSpan);
        return {false, AxisField::Y1Max, AxisField::Y1Max};
    }
    return {};
}

void writeAxisFields(const AxisFields& fields, WaterfallChart& chart) {
    tachse& x = chart.xAchse;
    x.LOGMODE = fields.xLog;
    if (const auto value = integerText(fields.xMin)) {
        x.MIN = static_cast<float>(*value);
    }
    if (const auto value = integerText(fields.xMax)) {
        x.MAX = static_cast<float>(*value);
    }
    // Lines means decades on a logarithmic axis but 10 divisions on a linear one, where the
    // decades field is ignored.
    x.Lines = static_cast<std::uint8_t>(
        fields.xLog ? std::clamp(fields.decades, 1, kMostDialogDecades) : 10);
    // Both y axes, indices 1 and 2, get y1's texts. A non-integer text leaves that end unchanged
    // on both axes.
    for (int axis = 1; axis <= 2; ++axis) {
        if (const auto value = integerText(fields.y1Min)) {
            chart.YAchse[axis].MIN = static_cast<float>(*value);
        }
        if (const auto value = integerText(fields.y1Max)) {
            chart.YAchse[axis].MAX = static_cast<float>(*value);
        }
    }
}

DecadeLimit limitDecades(AxisFields& fields, const WaterfallChart& chart) {
    DecadeLimit limit;
    auto xMin = integerText(fields.xMin);
    if (!xMin) {
        return limit;
    }
    fields.decades = std::clamp(fields.decades, 1, kMostDialogDecades);
    const double largest = chart.xAchse.Amax;
    // Recomputed on each pass from the current decades and x min.
    const auto upperEnd = [&] { return double(*xMin) * std::pow(10.0, fields.decades); };
    // For example, x min 100 with 3 decades and Amax 22000: 100000 exceeds it, so it drops to 2
    // decades, 10000 fits, and corrections is 1. A linear axis skips the loop and only has its
    // decades clamped.
    while (fields.xLog && upperEnd() > largest) {
        ++limit.corrections;
        if (fields.decades > 1) {
            --fields.decades;
            continue;
        }
        // Still too high at one decade: x min falls to AMin and the loop ends without testing
        // again, so the span may still pass Amax.
        xMin = roundHalfEven(chart.xAchse.AMin);
        fields.xMin = std::to_string(*xMin);
        break; // the least frequency is as low as the axis goes
    }
    // Built from the fields after the corrections.
    limit.label = decadeEndText(fields);
    return limit;
}

std::string decadeEndText(const AxisFields& fields) {
    const auto xMin = integerText(fields.xMin);
    if (!xMin) {
        return {};
    }
    // For example, x min 20 with 3 decades gives "->" followed by 20000 with no decimals.
    return "->" + fixedText(double(*xMin) * std::pow(10.0, fields.decades), 0, '.');
}

void symmetricY(AxisFields& fields) {
    if (const auto upper = integerText(fields.y1Max)) {
        // For example, y1 max "30" gives y1 min "-30". A non-integer y1 max leaves y1 min as it
        // is.
        fields.y1Min = std::to_string(-*upper);
    }
}

void standardY(AxisFields& fields, const WaterfallChart& chart) {
    // Only y1's standard range is read.
    fields.y1Max = integerString(chart.YAchse[1].StdMax);
    fields.y1Min = integerString(chart.YAchse[1].StdMin);
}

} // namespace z5::charts::waterfall
