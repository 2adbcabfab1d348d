/*
 * Does fractional-octave smoothing of a curve. smoothOctaveBands steps band centres up from the
 * first frequency in 1/n-octave steps. It gathers the ascending points inside each half-open band
 * and averages them through bandValue, in the mode bandAverageOfUnit picks from the unit text.
 * Points that isChartReading rejects take no part, and bands left without a value are dropped. The
 * first and last points are copied unchanged around the band values.
 */
#include "charts/Smoothing.h"

#include "charts/ChartRecords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace z5::charts {

namespace {

// Degrees per radian, used to convert angles in and out of sin, cos and atan2.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// The average of y[first, last) as `average` says; false when no value takes part.
bool bandValue(std::span<const float> y, std::size_t first, std::size_t last, BandAverage average,
               double& value) {
    double sum = 0.0;
    double sine = 0.0;
    std::size_t count = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (!isChartReading(y[i])) {
            continue;
        }
        ++count;
        switch (average) {
        case BandAverage::Power:
            // Power averaging: levels of 0 dB and 10 dB become 1 and 10, their mean is 5.5, and
            // the result is about 7.4 dB.
            sum += std::pow(10.0, y[i] / 10.0);
            break;
        case BandAverage::Plain:
            sum += y[i];
            break;
        case BandAverage::Circular:
            sum += std::cos(y[i] / kDegrees);
            sine += std::sin(y[i] / kDegrees);
            break;
        }
    }
    if (count == 0) {
        return false;
    }
    const double mean = sum / static_cast<double>(count);
    switch (average) {
    case BandAverage::Power:
        value = 10.0 * std::log10(mean);
        break;
    case BandAverage::Plain:
        value = mean;
        break;
    case BandAverage::Circular:
        // atan2 does not depend on scale, so the unaveraged sine sum paired with the cosine mean
        // still gives the mean direction. For example, 350 and 10 degrees average to 0, not 180.
        value = std::atan2(sine, sum) * kDegrees;
        break;
    }
    // A non-finite result, such as log10 of a power mean that underflowed to 0, counts as no
    // value, so the band is left out.
    return std::isfinite(value);
}

} // namespace

int smoothingDivisor(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kSmoothingDivisors.size())) {
        return 0;
    }
    return kSmoothingDivisors[static_cast<std::size_t>(itemIndex)];
}

BandAverage bandAverageOfUnit(std::string_view unitText) {
    // "Phi" is tested before "dB", so a phase unit whose text also contains "dB" still averages
    // circularly.
    if (unitText.starts_with("Phi")) {
        return BandAverage::Circular;
    }
    if (unitText.find("dB") != std::string_view::npos) {
        return BandAverage::Power;
    }
    return BandAverage::Plain;
}

SmoothingStatus smoothOctaveBands(std::span<const float> x, std::span<const float> y, int n,
                                  BandAverage average, std::vector<float>& outX,
                                  std::vector<float>& outY) {
    const std::size_t count = std::min(x.size(), y.size());
    // The outputs start as a copy of the input, cut to the shorter span, so every early return
    // leaves result = input.
    outX.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
    outY.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(count));
    // The negated test also catches a NaN first frequency. Only the first point is checked, since
    // x must ascend.
    if (count > 0 && !(x[0] > 0.0f)) {
        return SmoothingStatus::NotPositive;
    }
    if (count < 3 || n <= 0) {
        return SmoothingStatus::Unchanged;
    }
    const double first = x[0];
    const double last = x[count - 1];
    // For n = 3, halfBand is about 1.122, so each band spans a sixth of an octave on each side of
    // its centre.
    const double halfBand = std::pow(2.0, 1.0 / (2.0 * n));
    std::vector<float> bandX{x[0]};
    std::vector<float> bandY{y[0]};
    std::size_t start = 0; // first point not below the current band
    for (int k = 1;; ++k) {
        // For example, x0 = 20 Hz, n = 3 and k = 3 give a centre of 40 Hz and a band of about
        // 35.6..44.9 Hz.
        const double centre = first * std::pow(2.0, static_cast<double>(k) / n);
        const double low = centre / halfBand;
        const double high = centre * halfBand;
        if (high > last) {
            break; // the band reaches past the data
        }
        // Because x ascends, start only moves forward; points in a gap below the band are passed
        // over.
        while (start < count && x[start] < low) {
            ++start;
        }
        std::size_t end = start;
        while (end < count && x[end] < high) {
            ++end;
        }
        double value = 0.0;
        if (end > start && bandValue(y, start, end, average, value)) {
            bandX.push_back(static_cast<float>(centre));
            bandY.push_back(static_cast<float>(value));
        }
        // A band's high equals the next band's low (centre * 2^(1/n) / halfBand), so bands touch
        // and no point is scanned twice.
        start = end;
    }
    // Only the first point was collected, so no band fitted inside the data.
    if (bandX.size() == 1) {
        return SmoothingStatus::Unchanged;
    }
    // The last band ends at or below the last point; a centre that rounds onto it gives way.
    if (bandX.back() >= x[count - 1]) {
        bandX.pop_back();
        bandY.pop_back();
    }
    // The original last point closes the curve, so the smoothed curve covers the same x range as
    // the input.
    bandX.push_back(x[count - 1]);
    bandY.push_back(y[count - 1]);
    outX = std::move(bandX);
    outY = std::move(bandY);
    return SmoothingStatus::Smoothed;
}

} // namespace z5::charts
