/*
 * Free arithmetic for the frequency-response modes: GetYKorrektur looks values up on correction
 * curves, and Einheit_Umrechnen turns input digits into the electric units. FrequenzNeu and
 * SortierenDataNachFrequenz keep point lists, the two count functions cut curves at the system's
 * upper frequency, and the last three compute acoustic levels against 20 µPa and 2.83 V.
 */
#include "procedures/ResponseMath.h"

#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace z5::procedures {

namespace {

using audio::dsp::kFullScaleDigits;
constexpr double kReferencePressurePa = 2e-5;
constexpr double kReferenceVolts = 2.83;

// log10 of a non-positive value counts as -10 (an offset stays finite on a bad entry).
double guardedLog10(double value) {
    // E.g. a zero pressure gives 20 * -10 = -200 dB instead of minus infinity.
    return value > 0.0 ? std::log10(value) : -10.0;
}

} // namespace

float GetYKorrektur(double x, const core::TDatentyp& c) {
    const std::uint32_t n = c.eintraege;
    if (n <= 1) {
        return 0.0f;
    }
    if (x < c.xx[0]) {
        return c.yy[0];
    }
    std::uint32_t i = 1;
    // Stops at the first point above x or at the last point. Example xx {100,200,400}, yy {0,2,4},
    // x = 300: i reaches 2, and 2 + 2·100/200 gives 3.
    while (i < n - 1 && !(c.xx[i] > x)) {
        ++i;
    }
    // Only possible when x lies beyond the last point, which then gives the last value.
    if (c.xx[i] < x) {
        return c.yy[i];
    }
    const double x0 = c.xx[i - 1];
    const double x1 = c.xx[i];
    // Two points at the same frequency give 0 rather than a division by zero.
    if (x1 == x0) {
        return 0.0f;
    }
    const double y0 = c.yy[i - 1];
    const double y1 = c.yy[i];
    return static_cast<float>(y0 + (y1 - y0) * (x - x0) / (x1 - x0));
}

double Einheit_Umrechnen(double a, double b, int unit, double x, const UnitReferences& ref) {
    a = a == 0 ? 1 : a;
    b = b == 0 ? 1 : b;
    // With a marker the input's own digits are used and the ratio is taken to full scale;
    // otherwise x is scaled by the gain b/a.
    const bool marker = x == kUnitOfB || x == kUnitOfA;
    double digits = 0.0;
    if (x == kUnitOfB) {
        digits = b;
    } else if (x == kUnitOfA) {
        digits = a;
    } else {
        digits = x * b / a;
    }
    const double mv = Digit_in_mV(digits, ref);
    const double ratio = marker ? digits / kFullScaleDigits : double(b) / double(a);
    switch (unit) {
    case kUnitRaw:
        // Negated mV; a zero stays 0 rather than -0.
        return mv != 0.0 ? -mv : 0.0;
    case kUnitMv:
        return mv;
    case kUnitDb:
        // E.g. a = 1000, b = 2000 gives 20·log10(2) = 6.02 dB.
        return ratio > 0.0 ? 20.0 * std::log10(ratio) : 0.0;
    case kUnitDbV:
        return mv != 0.0 ? 20.0 * std::log10(std::abs(mv) / ref.dbmVbezug) : 0.0;
    case kUnitMicroW:
        // V²/Z in µW: 774.6 mV at 600 Ω gives about 1000 µW, which kDbm shows as 0 dBm.
        return mv != 0.0 ? (mv / 1000.0) * (mv / 1000.0) / ref.ZBezug * 1e6 : 0.0;
    case kUnitDbm:
        return mv != 0.0 ? 10.0 * std::log10((mv / 1000.0) * (mv / 1000.0) / (0.001 * ref.ZBezug))
                         : 0.0;
    case kUnitPercent:
        return 100.0 * ratio;
    default:
        return 0.0;
    }
}

bool FrequenzNeu(const core::TDatentyp& data, double f) {
    for (std::uint32_t i = 0; i < data.eintraege; ++i) {
        const double a = data.xx[i];
        // The band is open: for a point at 1000 Hz, 980 and 1020 Hz count as new and 990 Hz does
        // not.
        if (0.98 * a < f && f < 1.02 * a) {
            return false;
        }
    }
    return true;
}

void SortierenDataNachFrequenz(core::TDatentyp& data) {
    const std::uint32_t n = data.eintraege;
    if (n < 2) {
        return;
    }
    // Sorts an index permutation stably, then writes both arrays from it, so each level stays with
    // its frequency.
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t l, std::uint32_t r) { return data.xx[l] < data.xx[r]; });
    std::vector<float> xs(n);
    std::vector<float> ys(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        xs[i] = data.xx[order[i]];
        ys[i] = data.yy[order[i]];
    }
    std::copy(xs.begin(), xs.end(), data.xx.begin());
    std::copy(ys.begin(), ys.end(), data.yy.begin());
}

namespace {

// Points 0 .. result-1 lie at or below fmax (the curve ascends in frequency).
std::uint32_t pointsUpTo(const core::TDatentyp& data, double fmax) {
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < data.eintraege; ++i) {
        // The count is the last index at or below fmax plus one, which equals the number of such
        // points only on an ascending curve.
        if (data.xx[i] <= fmax) {
            count = i + 1;
        }
    }
    return count;
}

} // namespace

std::uint32_t noiseCurveCountAt(const core::TDatentyp& data, double fmax) {
    const std::uint32_t upTo = pointsUpTo(data, fmax);
    // Example xx {100, 1000, 10000, 30000} at fmax 20000: three points up to fmax, and the 30000
    // Hz point is kept as well, giving 4.
    return upTo < data.eintraege ? upTo + 1 : upTo;
}

std::uint32_t steppedCurveCountAt(const core::TDatentyp& data, double fmax) {
    if (data.eintraege == 0) {
        return 0;
    }
    // When every point lies above fmax, the first is still kept.
    return std::max<std::uint32_t>(pointsUpTo(data, fmax), 1);
}

float amplaOffsetDb(double volts, double metres) {
    // E.g. 5.66 V at 0.5 m: -6.02 dB for the doubled voltage and -6.02 dB for half the distance
    // give -12.04 dB.
    return static_cast<float>(-20.0 * guardedLog10(volts / kReferenceVolts) +
                              20.0 * guardedLog10(metres));
}

double broadbandSplDb(double rmsDigits, float mvPerDigit, float micMvPerPa) {
    // Digits → mV → Pa; 1 Pa gives about 94 dB.
    const double pascal = rmsDigits * mvPerDigit / micMvPerPa;
    return 20.0 * guardedLog10(pascal / kReferencePressurePa);
}

double referredSplDb(double gainDb, const AcousticChain& chain, double referenceVolts,
                     double metres) {
    // Input mV per digit, divided by the preamplifier's linear gain and by the microphone's mV/Pa,
    // gives pascals per input digit.
    const double pascalPerDigit =
        chain.inputMvPerDigit / std::pow(10.0, chain.micPreampDb / 20.0) / chain.micMvPerPa;
    // RMS mV per digit times sqrt(2) is peak mV; /1000 and the amplifier gain give volts at the
    // driver.
    const double driverVoltsPerDigit =
        chain.outputMvPerDigit * std::numbers::sqrt2 / 1000.0 * chain.amplifierGain;
    const double pascalPerVolt = std::pow(10.0, gainDb / 20.0) * pascalPerDigit /
                                 (driverVoltsPerDigit > 0.0 ? driverVoltsPerDigit : 1.0);
    // Scaling by metres refers the level to 1 m, since pressure falls as 1/r.
    return 20.0 * guardedLog10(pascalPerVolt * referenceVolts * metres / kReferencePressurePa);
}

} // namespace z5::procedures
