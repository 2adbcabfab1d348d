#pragma once

#include "core/CurveRecord.h"

#include <cstdint>

namespace z5::procedures {

// Arithmetic of the frequency-response measurements: correction lookup, unit conversion of
// the electric modes, the acoustic level offset and the cuts at the system's upper frequency.

// Interpolated value of correction curve `c` at `x` Hz: linear between its neighbours, the
// last value above the last point, the first value below the first point; 0 for a curve with
// fewer than two points.
float GetYKorrektur(double x, const core::TDatentyp& c);

// What the electric units refer to.
struct UnitReferences {
    float mv_digit = 1.0f;     // input mV per digit
    float dbmVbezug = 1000.0f; // mV of 0 dBV
    float ZBezug = 600.0f;     // Ohm of the power units
};

// Markers for `x` of Einheit_Umrechnen: the value of one input relative to full scale.
inline constexpr double kUnitOfB = 9999.0;  // b
inline constexpr double kUnitOfA = -9999.0; // a

// The electric units, indices of the unit choice.
enum ElectricUnit : int {
    kUnitRaw = 0,     // "----------"
    kUnitMv = 1,      // "mV trms"
    kUnitDb = 2,      // "dB"
    kUnitDbV = 3,     // "dBV"
    kUnitMicroW = 4,  // "µW(Z)"
    kUnitDbm = 5,     // "dBm(Z)"
    kUnitPercent = 6, // "%"
};
inline constexpr int kElectricUnitCount = 7;
// `bEinheitIndex` of a curve in electric unit u.
inline constexpr std::uint8_t kElectricUnitIndexBase = 9;

// Unit conversion of the electric modes. a, b: RMS digits of the two inputs at the
// converter's full resolution, not rounded (a value of 0 counts as 1, so no ratio or logarithm
// is taken of 0); x: a reference in digits that the gain b/a is applied to, or one of the
// markers.
double Einheit_Umrechnen(double a, double b, int unit, double x, const UnitReferences& ref);
inline double Digit_in_mV(double d, const UnitReferences& ref) {
    return d * ref.mv_digit;
}

// False when some point of `data` lies within 2 % of `f`.
bool FrequenzNeu(const core::TDatentyp& data, double f);
// Sorts the points by ascending frequency; points of equal frequency keep their order.
void SortierenDataNachFrequenz(core::TDatentyp& data);

// Count of a noise curve cut at `fmax` Hz: the points up to fmax and one point above it.
std::uint32_t noiseCurveCountAt(const core::TDatentyp& data, double fmax);
// Count of a stepped-sine curve cut at `fmax` Hz: the points up to fmax, at least the first.
std::uint32_t steppedCurveCountAt(const core::TDatentyp& data, double fmax);

// Level offset (dB) that normalises an acoustic curve measured with `volts` at the
// loudspeaker and the microphone at `metres` to 2.83 V at 1 m.
float amplaOffsetDb(double volts, double metres);
// Broadband sound pressure level (dB re 20 uPa) of `rmsDigits` at the microphone input.
double broadbandSplDb(double rmsDigits, float mvPerDigit, float micMvPerPa);

// The acoustic chain between the output's digits and the microphone input's digits.
struct AcousticChain {
    double inputMvPerDigit = 1.0; // calibrated input mV per digit
    double micPreampDb = 0.0;     // microphone preamplifier gain, dB
    double micMvPerPa = 10.0;     // microphone sensitivity
    // Calibrated output: RMS mV per digit of a sine's amplitude (a voltmeter's reading of a
    // tone over its amplitude in digits), so a digit is sqrt(2) times that in peak mV.
    double outputMvPerDigit = 1.0;
    double amplifierGain = 1.0; // power amplifier, V/V: output volts -> driver terminals
};
// Sound pressure level (dB re 20 uPa) of a loudspeaker at `referenceVolts` on its terminals
// and 1 m, from its measured gain `gainDb` (microphone input digits per output digit) with
// the microphone at `metres` (pressure falls as 1/r).
double referredSplDb(double gainDb, const AcousticChain& chain, double referenceVolts,
                     double metres);

} // namespace z5::procedures
