#pragma once

#include "charts/WaterfallChart.h"

#include <optional>
#include <string>

// The rules of the waterfall's axis dialog ("xyz-parameter") on its field texts: reading the
// fields from the axes, checking and correcting them, writing them back, and keeping a
// logarithmic x axis within the largest frequency. Plain C++, no Qt; the dialog shows the
// fields and calls these.
namespace z5::charts::waterfall {

// Decades a logarithmic x axis of the dialog may span.
inline constexpr int kMostDialogDecades = 3;

struct AxisFields {
    std::string xMin; // integer texts
    std::string xMax;
    bool xLog = true;
    int decades = 3; // 1..kMostDialogDecades
    std::string y1Max;
    std::string y1Min;
    bool operator==(const AxisFields&) const = default;
};

enum class AxisField { None, XMin, XMax, Y1Min, Y1Max };

// The fields from the axes: x MIN, x MAX, y1 MIN, y1 MAX with 0 decimals, the log switch and
// the decades (x Lines, within 1..kMostDialogDecades).
AxisFields axisFieldsOf(const WaterfallChart& chart);

// The check, in this order, stopping at the first failure, which it corrects:
//  1. a field that is no integer gets its default text (x min "100", x max "200",
//     y1 min "0", y1 max "50");
//  2. x min below round(x AMin) becomes it (x min blinks);
//  3. x min not below x max: x max = x min + 10 (x min blinks);
//  4. y1 min below round(y1 AMin) becomes it (y1 min blinks);
//  5. y1 min not below y1 max: y1 max = y1 min + 50 (y1 max blinks).
struct AxisCheck {
    bool passed = true;
    AxisField corrected = AxisField::None;
    AxisField blinking = AxisField::None;
    bool operator==(const AxisCheck&) const = default;
};
AxisCheck checkAxisFields(AxisFields& fields, const WaterfallChart& chart);

// Writes the fields into the axes: the x axis (10 divisions when linear, else the decades),
// y1 and y2 alike. A field that is no integer leaves its value as it is.
void writeAxisFields(const AxisFields& fields, WaterfallChart& chart);

// After the decades or x min changed: on a logarithmic axis, while x min * 10^decades exceeds
// x Amax the decades drop by one, or at one decade x min becomes round(x AMin); `corrections`
// counts the steps (each flashes the decade choice). `label` is `Labeldekademax`'s text,
// "->" and the axis' upper end (0 decimals); empty while x min is no integer.
struct DecadeLimit {
    int corrections = 0;
    std::string label;
};
DecadeLimit limitDecades(AxisFields& fields, const WaterfallChart& chart);

// `Labeldekademax`'s text: "->" and the upper end x min * 10^decades (0 decimals); empty while
// x min is no integer.
std::string decadeEndText(const AxisFields& fields);

// "&sym": y1 min = -y1 max. "&std": y1 max and min from y1's standard range, rounded.
void symmetricY(AxisFields& fields);
void standardY(AxisFields& fields, const WaterfallChart& chart);

// An integer text: optional sign and digits only.
std::optional<long> integerText(const std::string& text);

} // namespace z5::charts::waterfall
