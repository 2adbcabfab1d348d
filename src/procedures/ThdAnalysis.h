#pragma once

#include "core/CurveRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Evaluation of measured magnitude spectra: levels in dB re full scale, the fundamental and its
// harmonics k2..k7, the THD text of the spectrum chart and the peak-hold curve. Plain C++, no
// measuring; callable from any thread on data the caller owns.
namespace z5::procedures {

// Level of a magnitude that is zero (or below the floor), dB.
inline constexpr double kLevelFloorDb = -200.0;
// Unit of a level spectrum: "dB", meaning dB re full scale (a full-scale sine reads 0 dB).
inline constexpr std::uint8_t kSpectrumUnitIndex = 11;

// Gains of an FFT window of n points (the windows the FFT settings offer, by item: 0 rectangle,
// 1 Hanning, 2 Hamming; other items count as rectangle), as the mean of w (coherent gain: the
// amplitude a bin-centred sine keeps) and the mean of w^2 (noise gain: the power white noise
// keeps).
struct WindowGains {
    double coherent = 1.0;
    double noise = 1.0;
};
WindowGains windowGains(std::uint8_t window);

// Level in dB re full scale of one bin of an n-point spectrum that stores 2|X| of an unscaled
// transform of samples scaled to +-1.0 full scale: 20 log10(2|X| / (n * coherent gain)).
// Zero, negative and non-finite magnitudes give kLevelFloorDb; so does anything below it.
double spectrumLevelDb(double twiceMagnitude, std::size_t n, std::uint8_t window);

// Level curve of a raw spectrum (x in Hz, y = 2|X| as above): every point with
// fLow <= x < fHigh, in order, into `level` (count and unit set; its text is left alone).
void levelSpectrum(const core::TDatentyp& raw, std::size_t n, std::uint8_t window, double fLow,
                   double fHigh, core::TDatentyp& level);

// A magnitude spectrum (2|X| per bin as above) of an n-point Hann-windowed transform at `rate`
// Hz: magnitude[j] belongs to bin firstBin + j (bin b lies at b * rate / n Hz).
struct SpectrumView {
    std::span<const float> magnitude;
    std::size_t firstBin = 0;
    std::size_t n = 0;
    double rate = 0.0;
};

// The raw spectrum the FFT measurement stores (bin 1 up to n/2 in its points) as a view.
SpectrumView spectrumView(const core::TDatentyp& raw, std::size_t n, double rate);

enum class ThdStatus : std::uint8_t {
    Ok,
    NoSignal,    // no fundamental above the noise (see analyseHarmonics)
    FftTooShort, // the tone lies below 4 bins: its harmonics cannot be told from it
};

inline constexpr int kFirstHarmonic = 2;
inline constexpr int kLastHarmonic = 7;

struct ThdResult {
    ThdStatus status = ThdStatus::NoSignal;
    double f0 = 0.0;        // fundamental, Hz (interpolated between bins)
    double amplitude = 0.0; // fundamental's peak amplitude, 1.0 = full scale
    // k2..k7 as amplitude ratios to the fundamental; empty where k * f0 lies above the
    // Nyquist frequency less 3 bins.
    std::array<std::optional<double>, kLastHarmonic - kFirstHarmonic + 1> harmonics{};
    double thd = 0.0; // sqrt(sum of the available Ak^2) / A1, ratio

    const std::optional<double>& harmonic(int k) const {
        return harmonics[static_cast<std::size_t>(k - kFirstHarmonic)];
    }
};

// Fundamental and harmonics of a Hann-windowed spectrum. With toneHz > 0 (a tone plays) the
// fundamental is sought next to that frequency, else the largest bin from bin 3 up (bins 0..2
// hold a DC offset's leakage). f0 is interpolated from the peak bin and its larger neighbour.
// Each amplitude is the energy of the bins within +-min(3, f0 / (2 bin widths)) of the
// (interpolated) k * f0, divided by the Hann noise gain, so it does not depend on where the
// line falls between bins. "No signal" when the fundamental's peak bin is under 10 times
// (20 dB above) the median bin of the spectrum or under -150 dB re full scale.
ThdResult analyseHarmonics(const SpectrumView& spectrum, double toneHz);

// Harmonic k (any k >= 2, also beyond k7) of an analysed spectrum as the amplitude ratio to
// the fundamental, read as analyseHarmonics reads k2..k7; empty when the analysis found no
// fundamental or k * f0 lies above the Nyquist frequency less 3 bins.
std::optional<double> harmonicRatio(const SpectrumView& spectrum, const ThdResult& fundamental,
                                    int k);

// The spectrum chart's THD text, e.g. "THD=1.0440%, f0=1000Hz k2:1.0000% k3:0.3000% k4:n/a ..."
// (values with 4 decimals and `separator`, "n/a" for a harmonic above Nyquist), or in dB
// ("THD=-39.6259dB, f0=1000Hz k2:-40.0000dB ..."). "THD: No signal" and
// "THD: FFT too short for this tone" when there is nothing to show.
std::string thdText(const ThdResult& result, bool inDb, char separator);

// Takes `level` into the peak-hold curve `peak`: the maximum per point. When `peak` holds no
// peak curve (holdsPeak false) or its count or frequencies differ from `level`'s, it is first
// reset to level's frequencies with y = core::kClearedPeakLevel. Unit follows `level`.
void mergePeakHold(const core::TDatentyp& level, core::TDatentyp& peak, bool holdsPeak);

// "Clear peak chart": every y of `peak` becomes core::kClearedPeakLevel.
void clearPeakHold(core::TDatentyp& peak);

} // namespace z5::procedures
