#include "procedures/ThdAnalysis.h"

#include "core/DecimalText.h"
#include "core/Units.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace z5::procedures {

namespace {

constexpr double kHannNoiseGain = 0.375; // mean of (0.5 - 0.5 cos)^2
constexpr double kMinToneBins = 4.0;     // below this the harmonic windows overlap the tone
constexpr double kMaxHalfWidthBins = 3.0;
constexpr double kNyquistMarginBins = 3.0;
constexpr std::size_t kFirstSearchBin = 3;             // bins 0..2 carry a DC offset's Hann leakage
constexpr double kNoiseMarginFactor = 10.0;            // peak bin over median bin: 20 dB
constexpr double kMinFundamental = 3.1622776601684e-8; // -150 dB re full scale

// Half width of the band a line's energy is taken from: 3 bins, fewer for a tone so low that
// the bands of neighbouring harmonics would overlap.
long halfWidthBins(double f0Bins) {
    return static_cast<long>(std::floor(std::min(kMaxHalfWidthBins, f0Bins / 2.0)));
}

// Bin access of a view: 0 outside it, so windows at the edges simply end there.
class Bins {
public:
    explicit Bins(const SpectrumView& s) : m_s(s) {}
    std::size_t first() const { return m_s.firstBin; }
    std::size_t last() const { return m_s.firstBin + m_s.magnitude.size() - 1; }
    double at(long bin) const {
        if (bin < static_cast<long>(first()) || bin > static_cast<long>(last())) {
            return 0.0;
        }
        return m_s.magnitude[static_cast<std::size_t>(bin) - m_s.firstBin];
    }
    // The largest bin in [lo, hi] (clamped to the view); -1 when the range is empty.
    long peak(long lo, long hi) const {
        lo = std::max(lo, static_cast<long>(first()));
        hi = std::min(hi, static_cast<long>(last()));
        long best = -1;
        for (long b = lo; b <= hi; ++b) {
            if (best < 0 || at(b) > at(best)) {
                best = b;
            }
        }
        return best;
    }
    // Position of the line around peak bin p, in bins: the exact Hann two-bin interpolation.
    double interpolate(long p) const {
        const double a = at(p - 1);
        const double b = at(p);
        const double c = at(p + 1);
        double delta = 0.0;
        if (c >= a && b + c > 0.0) {
            delta = (2.0 * c - b) / (b + c);
        } else if (a > c && a + b > 0.0) {
            delta = -(2.0 * a - b) / (a + b);
        }
        return static_cast<double>(p) + std::clamp(delta, -1.0, 1.0);
    }
    // Peak amplitude (1.0 = full scale) of a line at `centre` bins from the energy of the bins
    // within +-halfWidth of it.
    double amplitude(double centre, long halfWidth) const {
        const long mid = std::lround(centre);
        double energy = 0.0;
        for (long b = mid - halfWidth; b <= mid + halfWidth; ++b) {
            const double m = at(b);
            energy += m * m;
        }
        return std::sqrt(energy / kHannNoiseGain) / static_cast<double>(m_s.n);
    }
    double median() const {
        std::vector<float> v(m_s.magnitude.begin(), m_s.magnitude.end());
        auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
        std::nth_element(v.begin(), mid, v.end());
        return *mid;
    }

private:
    const SpectrumView& m_s;
};

} // namespace

WindowGains windowGains(std::uint8_t window) {
    switch (window) {
    case 1: // Hanning: 0.5 - 0.5 cos
        return {0.5, 0.375};
    case 2: // Hamming: 0.54 - 0.46 cos
        return {0.54, 0.54 * 0.54 + 0.46 * 0.46 / 2.0};
    default:
        return {1.0, 1.0};
    }
}

double spectrumLevelDb(double twiceMagnitude, std::size_t n, std::uint8_t window) {
    if (n == 0 || !std::isfinite(twiceMagnitude) || twiceMagnitude <= 0.0) {
        return kLevelFloorDb;
    }
    const double ratio = twiceMagnitude / (static_cast<double>(n) * windowGains(window).coherent);
    // The curve keeps floats: the float logarithm (1e-6 dB) is exact enough and much faster.
    return std::max(20.0 * static_cast<double>(std::log10(static_cast<float>(ratio))),
                    kLevelFloorDb);
}

void levelSpectrum(const core::TDatentyp& raw, std::size_t n, std::uint8_t window, double fLow,
                   double fHigh, core::TDatentyp& level) {
    level.eintraege = 0;
    level.bEinheitIndex = kSpectrumUnitIndex;
    for (std::uint32_t i = 0; i < raw.eintraege; ++i) {
        const double x = raw.xx[i];
        if (x >= fLow && x < fHigh) {
            level.append(raw.xx[i], static_cast<float>(spectrumLevelDb(raw.yy[i], n, window)));
        }
    }
}

SpectrumView spectrumView(const core::TDatentyp& raw, std::size_t n, double rate) {
    return {std::span<const float>(raw.yy.data(), raw.eintraege), 1, n, rate};
}

ThdResult analyseHarmonics(const SpectrumView& spectrum, double toneHz) {
    ThdResult r;
    if (spectrum.n == 0 || spectrum.rate <= 0.0 || spectrum.magnitude.size() < 3) {
        return r;
    }
    const Bins bins(spectrum);
    const double binHz = spectrum.rate / static_cast<double>(spectrum.n);
    long peak = -1;
    if (toneHz > 0.0) {
        const double c = toneHz / binHz;
        if (c < kMinToneBins) {
            r.status = ThdStatus::FftTooShort;
            r.f0 = toneHz;
            return r;
        }
        const long mid = std::lround(c);
        peak = bins.peak(mid - 1, mid + 1);
    } else {
        peak = bins.peak(static_cast<long>(kFirstSearchBin), static_cast<long>(bins.last()));
    }
    if (peak < 0 || !(bins.at(peak) > 0.0 && bins.at(peak) >= kNoiseMarginFactor * bins.median())) {
        return r; // NoSignal
    }
    const double f0Bins = bins.interpolate(peak);
    r.f0 = f0Bins * binHz;
    if (f0Bins < kMinToneBins) {
        r.status = ThdStatus::FftTooShort;
        return r;
    }
    r.amplitude = bins.amplitude(f0Bins, halfWidthBins(f0Bins));
    if (!(r.amplitude >= kMinFundamental)) {
        return r; // NoSignal
    }
    r.status = ThdStatus::Ok;
    double sum = 0.0;
    for (int k = kFirstHarmonic; k <= kLastHarmonic; ++k) {
        const std::optional<double> ratio = harmonicRatio(spectrum, r, k);
        r.harmonics[static_cast<std::size_t>(k - kFirstHarmonic)] = ratio;
        sum += ratio ? *ratio * *ratio : 0.0;
    }
    r.thd = std::sqrt(sum);
    return r;
}

std::optional<double> harmonicRatio(const SpectrumView& spectrum, const ThdResult& fundamental,
                                    int k) {
    if (fundamental.status != ThdStatus::Ok || k < 2 || spectrum.n == 0 || spectrum.rate <= 0.0 ||
        !(fundamental.amplitude > 0.0)) {
        return std::nullopt;
    }
    const double f0Bins = fundamental.f0 * static_cast<double>(spectrum.n) / spectrum.rate;
    const double centre = k * f0Bins;
    if (centre > static_cast<double>(spectrum.n) / 2.0 - kNyquistMarginBins) {
        return std::nullopt; // above Nyquist: what lies there is noise or an alias
    }
    return Bins(spectrum).amplitude(centre, halfWidthBins(f0Bins)) / fundamental.amplitude;
}

std::string thdText(const ThdResult& result, bool inDb, char separator) {
    switch (result.status) {
    case ThdStatus::NoSignal:
        return "THD: No signal";
    case ThdStatus::FftTooShort:
        return "THD: FFT too short for this tone";
    case ThdStatus::Ok:
        break;
    }
    const auto value = [&](double ratio) {
        const double percent = 100.0 * ratio;
        return inDb ? core::formatFixed(core::percentToDb(percent), 4, separator) + "dB"
                    : core::formatFixed(percent, 4, separator) + "%";
    };
    std::string text = "f0=" + core::formatFixed(result.f0, 0, separator) + "Hz ";
    for (int k = kFirstHarmonic; k <= kLastHarmonic; ++k) {
        const auto& h = result.harmonic(k);
        text += "k" + std::to_string(k) + ":" + (h ? value(*h) : std::string("n/a")) + " ";
    }
    return "THD=" + value(result.thd) + ", " + text;
}

void mergePeakHold(const core::TDatentyp& level, core::TDatentyp& peak, bool holdsPeak) {
    bool reset = !holdsPeak || peak.eintraege != level.eintraege;
    for (std::uint32_t i = 0; !reset && i < level.eintraege; ++i) {
        reset = peak.xx[i] != level.xx[i];
    }
    if (reset) {
        peak.setCount(level.eintraege);
        std::copy_n(level.xx.begin(), peak.eintraege, peak.xx.begin());
        std::fill_n(peak.yy.begin(), peak.eintraege, core::kClearedPeakLevel);
    }
    peak.bEinheitIndex = level.bEinheitIndex;
    for (std::uint32_t i = 0; i < peak.eintraege; ++i) {
        peak.yy[i] = std::max(peak.yy[i], level.yy[i]);
    }
}

void clearPeakHold(core::TDatentyp& peak) {
    std::fill_n(peak.yy.begin(), peak.eintraege, core::kClearedPeakLevel);
}

} // namespace z5::procedures
