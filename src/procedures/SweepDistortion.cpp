/*
 * Derives distortion curves (k2, k3 and THD in percent over frequency) from the impulse responses
 * of an exponential-sweep measurement. The linear response is cut around its peak, and each
 * harmonic's response around its arrival, shifted by the latency that the linear peak shows. Every
 * cut is tapered, zero-padded and transformed into a magnitude spectrum that is read between bins.
 * For each grid frequency in the sweep's full-level band, harmonic k's magnitude at k·f over the
 * fundamental's at f gives its ratio, and THD is the root of the sum of the squared ratios.
 * writeDistortionCurve copies one curve into a record.
 */
#include "procedures/SweepDistortion.h"

#include "audio/dsp/RealFft.h"
#include "procedures/FrequencyGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>

namespace z5::procedures {

namespace {

using audio::dsp::HarmonicResponse;
using audio::dsp::LogSweep;
using audio::dsp::RealFft;
using audio::dsp::SweepImpulseResponse;

// A 300-sample window, padded 8 times, gives bit_ceil(2400) = 4096 points.
constexpr std::size_t kPadding = 8; // transform length over window length, at least
// With 100 samples between `first` and `centre`, the fade-in spans 50 samples.
constexpr double kFadeShare = 0.5;  // of either side of the impulse

// Samples [first, last) of a response around its impulse at `centre`, faded towards both ends.
struct Window {
    std::size_t first = 0;
    std::size_t centre = 0;
    std::size_t last = 0;
};

// Half-Hann rise over `count` samples, sample m of them.
double rise(std::size_t m, std::size_t count) {
    // The half-sample offset keeps the outermost sample just above 0 and the innermost just below
    // 1. For count 50, m = 0 gives about 0.00025.
    return 0.5 * (1.0 - std::cos(std::numbers::pi * (static_cast<double>(m) + 0.5) /
                                 static_cast<double>(count)));
}

std::vector<double> taper(std::span<const double> samples, const Window& window) {
    // Callers keep first <= centre <= last <= samples.size().
    std::vector<double> out(samples.begin() + static_cast<std::ptrdiff_t>(window.first),
                            samples.begin() + static_cast<std::ptrdiff_t>(window.last));
    const auto fadeIn = static_cast<std::size_t>(
        std::round(kFadeShare * static_cast<double>(window.centre - window.first)));
    const auto fadeOut = static_cast<std::size_t>(
        std::round(kFadeShare * static_cast<double>(window.last - window.centre)));
    for (std::size_t m = 0; m < fadeIn; ++m) {
        out[m] *= rise(m, fadeIn);
    }
    // The fade-out mirrors the fade-in: m = 0 is the last sample.
    for (std::size_t m = 0; m < fadeOut; ++m) {
        out[out.size() - 1 - m] *= rise(m, fadeOut);
    }
    return out;
}

// |DTFT| of a tapered response, zero-padded and read between bins.
class WindowedMagnitude {
public:
    WindowedMagnitude(std::span<const double> samples, const Window& window, double sampleRate)
        : m_binsPerHz(0.0) {
        const std::vector<double> tapered = taper(samples, window);
        // Taking the max with 2 keeps the transform at least two points long, even for an empty
        // window.
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(2, kPadding * tapered.size()));
        const RealFft fft(std::min(size, RealFft::kMaxSize));
        std::vector<double> padded(fft.size(), 0.0);
        // A window longer than the largest transform is cut to fit it.
        std::copy_n(tapered.begin(), std::min(tapered.size(), padded.size()), padded.begin());
        std::vector<double> re(fft.bins()), im(fft.bins());
        fft.forward(padded, re, im);
        m_magnitude.resize(fft.bins());
        for (std::size_t b = 0; b < fft.bins(); ++b) {
            m_magnitude[b] = std::hypot(re[b], im[b]);
        }
        // At 4096 points and 48000 Hz, there are about 0.0853 bins per Hz, so 1 kHz falls at bin
        // 85.3.
        m_binsPerHz = static_cast<double>(fft.size()) / sampleRate;
    }

    // `hz` from 0 to fs / 2.
    double at(double hz) const {
        const double position =
            std::clamp(hz * m_binsPerHz, 0.0, static_cast<double>(m_magnitude.size() - 1));
        // Capping `below` at size - 2 keeps below + 1 in range at the top bin. Position 85.3 gives
        // 0.7·m[85] + 0.3·m[86].
        const auto below = std::min(static_cast<std::size_t>(position), m_magnitude.size() - 2);
        const double share = position - static_cast<double>(below);
        return (1.0 - share) * m_magnitude[below] + share * m_magnitude[below + 1];
    }

private:
    std::vector<double> m_magnitude;
    double m_binsPerHz;
};

std::size_t peakOf(std::span<const double> samples) {
    // Compares absolute values, so a negative impulse counts. On a tie, the first maximum wins.
    const auto peak = std::max_element(samples.begin(), samples.end(), [](double a, double b) {
        return std::abs(a) < std::abs(b);
    });
    return static_cast<std::size_t>(std::distance(samples.begin(), peak));
}

void check(const SweepImpulseResponse& response, const TimedLinearResponse& fundamental) {
    if (fundamental.samples.empty() || fundamental.origin >= fundamental.samples.size()) {
        throw std::invalid_argument("sweepDistortion: the linear response is empty");
    }
    if (response.harmonics.empty()) {
        throw std::invalid_argument("sweepDistortion: the response holds no harmonics");
    }
    for (std::size_t i = 0; i < response.harmonics.size(); ++i) {
        // Later code maps index i to order i + 2, so the orders must run 2, 3, ... without gaps.
        if (response.harmonics[i].order != static_cast<int>(i) + 2) {
            throw std::invalid_argument(
                "sweepDistortion: the harmonics are not 2, 3, ... in order");
        }
    }
}

// Half-way to harmonic 2 on either side of the peak, within the samples.
Window linearWindow(const LogSweep& sweep, std::size_t length, std::size_t peak) {
    // Half the lead of harmonic 2 on each side, clamped to the samples. With a lead of 2000, a
    // peak at 300 gives [0, min(length, 1300)).
    const auto gap = static_cast<std::size_t>(std::lround(sweep.harmonicLeadSamples(2) / 2.0));
    return {peak - std::min(peak, gap), peak, std::min(length, peak + gap)};
}

// The cut moved by the latency, within the samples.
Window harmonicWindow(const HarmonicResponse& harmonic, long latency) {
    const auto length = static_cast<long>(harmonic.samples.size());
    const long centre = static_cast<long>(harmonic.arrival) + latency;
    if (centre < 0 || centre >= length) {
        throw std::invalid_argument("sweepDistortion: the latency puts harmonic " +
                                    std::to_string(harmonic.order) +
                                    "'s impulse outside its cut (too long for this sweep)");
    }
    // A positive latency drops the first `latency` samples; a negative one drops the last ones.
    // With length 4096, arrival 2048 and latency -10, the cut is [0, 4086) centred at 2038.
    return {static_cast<std::size_t>(std::max(0L, latency)), static_cast<std::size_t>(centre),
            static_cast<std::size_t>(std::min(length, length + latency))};
}

// The band the sweep plays at full level: from where its fade-in ends to where its fade-out
// begins (start and stop without fades), never above fs / 2.
struct FullLevelBand {
    double lowHz;
    double highHz;
};

FullLevelBand fullLevelBand(const LogSweep& sweep) {
    const audio::dsp::LogSweepParameters& p = sweep.parameters();
    const double rate = sweep.rateSeconds();
    // The band's low edge is the start frequency raised by exp(fade-in / rate); its high edge is
    // the stop frequency lowered by exp(fade-out / rate) and capped at fs / 2.
    return {p.startHz * std::exp(p.fadeInSeconds / rate),
            std::min(p.stopHz * std::exp(-p.fadeOutSeconds / rate), p.sampleRate / 2.0)};
}

void add(DistortionCurve& curve, double hz, double ratio) {
    curve.hz.push_back(hz);
    curve.percent.push_back(100.0 * ratio);
}

} // namespace

SweepDistortion sweepDistortion(const LogSweep& sweep, const SweepImpulseResponse& response,
                                const DistortionGrid& grid) {
    // With origin 0, the latency equals the position of the linear response's peak.
    return sweepDistortion(sweep, response, grid, TimedLinearResponse{response.linear, 0});
}

SweepDistortion sweepDistortion(const LogSweep& sweep, const SweepImpulseResponse& response,
                                const DistortionGrid& grid, const TimedLinearResponse& linear) {
    check(response, linear);
    const double fs = sweep.parameters().sampleRate;
    const FullLevelBand band = fullLevelBand(sweep);
    const std::size_t peak = peakOf(linear.samples);
    const long latency = static_cast<long>(peak) - static_cast<long>(linear.origin);

    const WindowedMagnitude fundamental(linear.samples,
                                        linearWindow(sweep, linear.samples.size(), peak), fs);
    std::vector<WindowedMagnitude> harmonics;
    for (const HarmonicResponse& harmonic : response.harmonics) {
        harmonics.emplace_back(harmonic.samples, harmonicWindow(harmonic, latency), fs);
    }

    SweepDistortion result;
    for (const std::uint32_t gridHz :
         steppedSineFrequencies(grid.fminHz, grid.fmaxHz, grid.pointsPerDecade)) {
        const auto f = static_cast<double>(gridHz);
        if (f < band.lowHz) {
            continue;
        }
        // The curves end at the first frequency whose second harmonic leaves the full-level band.
        if (2.0 * f >= band.highHz) {
            break;
        }
        const double h1 = fundamental.at(f);
        // A zero or NaN fundamental would make every ratio meaningless, so that point is skipped.
        if (!(h1 > 0.0)) {
            continue;
        }
        double sumOfSquares = 0.0;
        for (std::size_t i = 0; i < harmonics.size(); ++i) {
            const int order = static_cast<int>(i) + 2;
            // Harmonics at or above the band's high edge are left out, so THD there sums only the
            // orders that are in band.
            if (order * f >= band.highHz) {
                break;
            }
            const double ratio = harmonics[i].at(order * f) / h1;
            sumOfSquares += ratio * ratio;
            // Only orders 2 and 3 get curves of their own; every order adds to THD.
            if (order == 2) {
                add(result.k2, f, ratio);
            } else if (order == 3) {
                add(result.k3, f, ratio);
            }
        }
        add(result.thd, f, std::sqrt(sumOfSquares));
    }
    return result;
}

void writeDistortionCurve(const DistortionCurve& curve, core::TDatentyp& record) {
    record.setCount(0);
    record.bEinheitIndex = kDistortionUnitIndex;
    // Only as many points as both vectors hold are copied; a false from append (the record
    // refusing more points) stops the copy.
    for (std::size_t i = 0; i < std::min(curve.hz.size(), curve.percent.size()); ++i) {
        if (!record.append(static_cast<float>(curve.hz[i]), static_cast<float>(curve.percent[i]))) {
            break;
        }
    }
}

} // namespace z5::procedures
