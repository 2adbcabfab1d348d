#include "procedures/SweepDistortion.h"

#include "audio/dsp/GaussianNoise.h"
#include "audio/dsp/ImpulseDeconvolution.h"
#include "audio/dsp/LogSweep.h"
#include "core/Units.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using z5::audio::dsp::deconvolveSweep;
using z5::audio::dsp::LogSweep;
using z5::audio::dsp::LogSweepParameters;
using z5::audio::dsp::SweepImpulseResponse;
using z5::procedures::DistortionCurve;
using z5::procedures::DistortionGrid;
using z5::procedures::SweepDistortion;
using z5::procedures::sweepDistortion;
using z5::procedures::TimedLinearResponse;

constexpr double kPi = std::numbers::pi;
constexpr double kFs = 48000.0;
constexpr double kStartHz = 20.0;
constexpr double kStopHz = 24000.0;
constexpr double kFadeInSeconds = 0.1;
constexpr double kFadeOutSeconds = 0.01;
constexpr double kAmplitude = 0.5; // A, the sweep's peak
// Silence recorded before the sweep for the linear response's lead: 0.2 s, four periods of f1.
constexpr std::size_t kLeadIn = 9600;
const DistortionGrid kGrid{10, 24000, 24};

LogSweep makeSweep(double seconds, double amplitude = kAmplitude) {
    LogSweepParameters p;
    p.sampleRate = kFs;
    p.startHz = kStartHz;
    p.stopHz = kStopHz;
    p.seconds = seconds;
    p.amplitude = amplitude;
    p.fadeInSeconds = kFadeInSeconds;
    p.fadeOutSeconds = kFadeOutSeconds;
    return LogSweep(p);
}

// Where the fade-out of a sweep of T seconds begins: the sweep is at f1 e^(t / L),
// L = T / ln(f2 / f1), so T - fade-out lies at f2 e^(-fade-out / L).
double fadeOutStartHz(double seconds) {
    return kStopHz * std::exp(-kFadeOutSeconds * std::log(kStopHz / kStartHz) / seconds);
}

// `delay` samples of silence, the signal, half a second more.
std::vector<double> delayed(const std::vector<double>& signal, std::size_t delay) {
    std::vector<double> out(delay, 0.0);
    out.insert(out.end(), signal.begin(), signal.end());
    out.resize(out.size() + static_cast<std::size_t>(kFs / 2), 0.0);
    return out;
}

// A memoryless nonlinearity from Chebyshev polynomials of u = x / A:
//   y = x + A (h2 (T2(u) - T2(0)) + h3 T3(u) + h5 T5(u)),
//   T2 = 2u^2 - 1, T3 = 4u^3 - 3u, T5 = 16u^5 - 20u^3 + 5u.
// For u = sin(theta): T2 - T2(0) = 1 - cos(2 theta), T3 = -sin(3 theta), T5 = sin(5 theta), so
// a sine of amplitude A gets harmonic k at amplitude hk A (plus a DC of h2 A that keeps silence
// silent) and its fundamental unchanged: k2 = h2, k3 = h3, k5 = h5 exactly.
struct Chebyshev {
    double h2 = 0.0;
    double h3 = 0.0;
    double h5 = 0.0;

    double operator()(double x) const {
        const double u = x / kAmplitude;
        const double u2 = u * u;
        return x + kAmplitude * (h2 * 2.0 * u2 + h3 * u * (4.0 * u2 - 3.0) +
                                 h5 * u * (16.0 * u2 * u2 - 20.0 * u2 + 5.0));
    }
    // The harmonics below `topHz`, as a ratio.
    double thd(double f, double topHz) const {
        const auto counted = [&](int k, double h) { return k * f < topHz ? h * h : 0.0; };
        return std::sqrt(counted(2, h2) + counted(3, h3) + counted(5, h5));
    }
};

// What a converter at fs records of a device that distorts the continuous signal: the sweep
// sampled at 8 fs (the same function of time as at fs), the device, the converter's anti-alias
// filter and every 8th sample. The filter is a linear-phase low-pass at fs / 2 centred on the
// output sample (a sinc windowed by a 4-term Blackman-Harris window of 2049 taps: flat below
// fs / 2 - 750 Hz, -92 dB above fs / 2 + 750 Hz), so nothing above fs / 2 folds back into the
// band the analysis reads, as it would not on a real converter.
std::vector<double> convert(const LogSweep& sweep, const Chebyshev& device, std::size_t delay) {
    constexpr int kOver = 8;
    constexpr int kHalf = 1024;
    LogSweepParameters p = sweep.parameters();
    p.sampleRate *= kOver;
    const LogSweep fine(p);
    std::vector<double> x(delay * kOver, 0.0);
    for (double v : fine.samples()) {
        x.push_back(device(v));
    }
    std::vector<double> taps(2 * kHalf + 1);
    for (int j = -kHalf; j <= kHalf; ++j) {
        const double phase = kPi * (j + kHalf) / kHalf; // 0 .. 2 pi over the window
        const double window = 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) -
                              0.01168 * std::cos(3 * phase);
        const double sinc = j == 0 ? 1.0 / kOver : std::sin(kPi * j / kOver) / (kPi * j);
        taps[static_cast<std::size_t>(j + kHalf)] = sinc * window;
    }
    std::vector<double> out(delay + sweep.length() + static_cast<std::size_t>(kFs / 2), 0.0);
    for (std::size_t m = 0; m < out.size(); ++m) {
        const long centre = static_cast<long>(m) * kOver;
        const long first = std::max(0L, centre - kHalf);
        const long last = std::min(static_cast<long>(x.size()) - 1, centre + kHalf);
        double sum = 0.0;
        for (long i = first; i <= last; ++i) {
            sum +=
                taps[static_cast<std::size_t>(i - centre + kHalf)] * x[static_cast<std::size_t>(i)];
        }
        out[m] = sum;
    }
    return out;
}

// First-order low-pass 1 / (1 + s / wc) by the bilinear transform, fc pre-warped:
//   H(z) = K (1 + z^-1) / ((1 + K) + (K - 1) z^-1),   K = tan(pi fc / fs).
std::vector<double> firstOrderLowPass(std::vector<double> x, double fc) {
    const double k = std::tan(kPi * fc / kFs);
    const double b = k / (1.0 + k);
    const double a = (k - 1.0) / (k + 1.0);
    double x1 = 0.0, y1 = 0.0;
    for (double& v : x) {
        const double y = b * (v + x1) - a * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
    return x;
}

// The distortion of a recording that starts with the sweep, the fundamental read from the
// same recording with kLeadIn samples of silence before it.
SweepDistortion distortionOf(const LogSweep& sweep, const std::vector<double>& recording) {
    std::vector<double> withLead(kLeadIn, 0.0);
    withLead.insert(withLead.end(), recording.begin(), recording.end());
    const std::vector<double> linear = deconvolveSweep(sweep, withLead, 1).linear;
    return sweepDistortion(sweep, deconvolveSweep(sweep, recording), kGrid,
                           TimedLinearResponse{linear, kLeadIn});
}

// Every point of `curve` with fLow <= hz <= fHigh, which must be some.
void expectWithin(const DistortionCurve& curve, double fLow, double fHigh,
                  const std::function<double(double)>& expected, double tolerance,
                  const std::string& what) {
    int checked = 0;
    for (std::size_t i = 0; i < curve.hz.size(); ++i) {
        const double f = curve.hz[i];
        if (f >= fLow && f <= fHigh) {
            EXPECT_NEAR(curve.percent[i], expected(f), tolerance) << what << " at " << f << " Hz";
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << what;
}

TEST(SweepDistortion, ChebyshevHarmonicsReadTheirCoefficients) {
    const double top = kFs / 6.0; // 3 f below the Nyquist frequency
    const double fT = fadeOutStartHz(2.0);
    const struct {
        const char* name;
        Chebyshev device;
    } cases[] = {
        {"k2 1 %, k3 0.3 %", {0.01, 0.003, 0.0}},
        {"k5 0.5 %", {0.0, 0.0, 0.005}},
    };
    const LogSweep sweep = makeSweep(2.0);
    for (const auto& c : cases) {
        const Chebyshev& d = c.device;
        const SweepDistortion result = distortionOf(sweep, convert(sweep, d, 0));
        const std::string name = c.name;
        const double tolerance = 0.05; // % absolute
        // The band asked for, then the whole curves from 40 Hz: the fade-in ends at 28.5 Hz
        // and the windows resolve about 10 Hz.
        for (const double low : {100.0, 40.0}) {
            const double high = low == 100.0 ? top : kFs / 2.0;
            const std::string band = low == 100.0 ? " 100 Hz .. fs/6" : " 40 Hz ..";
            expectWithin(
                result.k2, low, high, [&](double) { return 100.0 * d.h2; }, tolerance,
                name + ": k2" + band);
            expectWithin(
                result.k3, low, high, [&](double) { return 100.0 * d.h3; }, tolerance,
                name + ": k3" + band);
            expectWithin(
                result.thd, low, high, [&](double f) { return 100.0 * d.thd(f, fT); }, tolerance,
                name + ": THD" + band);
        }
    }
}

TEST(SweepDistortion, APureDelayChangesNothing) {
    const Chebyshev device{0.01, 0.003, 0.0};
    const LogSweep sweep = makeSweep(2.0);
    const SweepDistortion prompt = distortionOf(sweep, convert(sweep, device, 0));
    const SweepDistortion late = distortionOf(sweep, convert(sweep, device, 100));
    const struct {
        const char* name;
        const DistortionCurve& prompt;
        const DistortionCurve& late;
    } curves[] = {
        {"k2", prompt.k2, late.k2}, {"k3", prompt.k3, late.k3}, {"THD", prompt.thd, late.thd}};
    for (const auto& c : curves) {
        ASSERT_EQ(c.late.hz, c.prompt.hz) << c.name;
        expectWithin(
            c.late, 40.0, kFs / 2.0,
            [&](double f) {
                const auto at = std::find(c.prompt.hz.begin(), c.prompt.hz.end(), f);
                return c.prompt.percent[static_cast<std::size_t>(at - c.prompt.hz.begin())];
            },
            0.005, std::string(c.name) + " 100 samples late");
    }
}

TEST(SweepDistortion, ALinearSystemShowsNoDistortion) {
    const LogSweep sweep = makeSweep(2.0);
    for (std::size_t delay : {0, 100}) {
        const SweepDistortion result =
            distortionOf(sweep, firstOrderLowPass(delayed(sweep.samples(), delay), 1000.0));
        const auto zero = [](double) { return 0.0; };
        const std::string late = " " + std::to_string(delay) + " samples late";
        // Whatever a window lets through of its neighbours reads as distortion. Below 40 Hz the
        // linear impulse's ringing at the sweep's low edge still reaches harmonic 2's window.
        expectWithin(result.k2, 40.0, kFs / 2.0, zero, 0.01, "k2" + late);
        expectWithin(result.k3, 40.0, kFs / 2.0, zero, 0.01, "k3" + late);
        expectWithin(result.thd, 40.0, kFs / 2.0, zero, 0.01, "THD" + late);
    }
}

TEST(SweepDistortion, WithoutALeadInTheFundamentalHoldsAboveTheLowEdge) {
    // The response's own linear part starts at the time zero: at latency 0 it lacks only the
    // lead of the top edge's ringing (about 1 % of the fundamental), at 100 samples also that of
    // the low edge's, which falls as 1 / f (7 % at 100 Hz for a sweep from 20 Hz).
    const Chebyshev device{0.01, 0.003, 0.0};
    const LogSweep sweep = makeSweep(2.0);
    const struct {
        std::size_t delay;
        double fromHz;
    } cases[] = {{0, 100.0}, {100, 300.0}};
    for (const auto& c : cases) {
        const SweepDistortion result =
            sweepDistortion(sweep, deconvolveSweep(sweep, convert(sweep, device, c.delay)), kGrid);
        const std::string late = " " + std::to_string(c.delay) + " samples late";
        expectWithin(
            result.k2, c.fromHz, kFs / 6.0, [&](double) { return 100.0 * device.h2; }, 0.05,
            "k2" + late);
        expectWithin(
            result.k3, c.fromHz, kFs / 6.0, [&](double) { return 100.0 * device.h3; }, 0.05,
            "k3" + late);
    }
}

TEST(SweepDistortion, CurvesCoverTheBandTheSweepPlaysAtFullLevel) {
    // Fade-in to f1 e^(fade-in / L), fade-out from f2 e^(-fade-out / L), L = T / ln(f2 / f1).
    const double seconds = 1.0;
    const double rate = seconds / std::log(kStopHz / kStartHz);
    const double low = kStartHz * std::exp(kFadeInSeconds / rate); // 40.9 Hz
    const double high = fadeOutStartHz(seconds);                   // 22.4 kHz
    const LogSweep sweep = makeSweep(seconds);
    const std::vector<double> recording = delayed(sweep.samples(), 0);
    // 200 points per decade: 1.2 % apart.
    const SweepDistortion result =
        sweepDistortion(sweep, deconvolveSweep(sweep, recording), DistortionGrid{10, 24000, 200});
    const double step = std::pow(10.0, 1.0 / 200.0);
    ASSERT_FALSE(result.k3.hz.empty());
    for (const DistortionCurve* curve : {&result.k2, &result.k3, &result.thd}) {
        EXPECT_GE(curve->hz.front(), low);
        EXPECT_LT(curve->hz.front(), low * step + 1.0);
    }
    EXPECT_LT(result.k2.hz.back(), high / 2.0);
    EXPECT_GT(result.k2.hz.back(), high / 2.0 / step - 1.0);
    EXPECT_LT(result.k3.hz.back(), high / 3.0);
    EXPECT_GT(result.k3.hz.back(), high / 3.0 / step - 1.0);
    EXPECT_EQ(result.thd.hz, result.k2.hz);
    EXPECT_TRUE(std::equal(result.k3.hz.begin(), result.k3.hz.end(), result.k2.hz.begin()));
}

struct ImpulseToNoise {
    double measuredDb = 0.0;
    double withoutFadesDb = 0.0; // expected over f1 .. f2
    double fullLevelDb = 0.0;    // expected over the band between the fades
};

// A full-scale sweep of `seconds`, then a second of silence, recorded with white noise at
// -60 dBFS RMS: the linear response's peak over the RMS of its tail from 0.25 s to 1 s after the
// peak (the sweep's edge ringing has died away, the whole inverse filter still overlaps noise).
//
// Expected: the inverse filter's magnitude is 1 / |X(f)| = 2 sqrt(f / L) / (fs A) in the band
// (|X(f)| = fs (A / 2) sqrt(L / f), the sweep's stationary-phase spectrum), so by Parseval white
// noise of RMS s comes out with the power s^2 (2 / fs) int_f1^f2 4 f / (L fs^2 A^2) df
// = s^2 4 (f2^2 - f1^2) / (L fs^3 A^2): the ratio grows with sqrt(L), 3 dB per doubling. The
// fades take part of the band's noise away (most at the top, where the inverse filter is
// strongest): the measured ratio lies between the one for f1 .. f2 and the one for the band
// between the fades.
ImpulseToNoise impulseToNoise(double seconds, std::uint64_t seed) {
    const double noiseRms = 1e-3;
    const LogSweep sweep = makeSweep(seconds, 1.0);
    std::vector<double> recording = sweep.samples();
    recording.resize(recording.size() + static_cast<std::size_t>(kFs), 0.0);
    z5::audio::dsp::GaussianNoise noise(seed);
    noise.addScaled(recording, noiseRms);
    const std::vector<double> h = deconvolveSweep(sweep, recording, 1).linear;
    const double peak = std::abs(*std::max_element(
        h.begin(), h.end(), [](double a, double b) { return std::abs(a) < std::abs(b); }));
    double power = 0.0;
    const auto first = static_cast<std::size_t>(kFs / 4);
    const auto last = static_cast<std::size_t>(kFs);
    for (std::size_t t = first; t < last; ++t) {
        power += h[t] * h[t];
    }
    const double rms = std::sqrt(power / static_cast<double>(last - first));
    const double rate = seconds / std::log(kStopHz / kStartHz);
    const auto expectedDb = [&](double f1, double f2) {
        const double expectedRms =
            noiseRms * std::sqrt(4.0 * (f2 * f2 - f1 * f1) / (rate * kFs * kFs * kFs));
        return 20.0 * std::log10(peak / expectedRms);
    };
    return {20.0 * std::log10(peak / rms), expectedDb(kStartHz, kStopHz),
            expectedDb(kStartHz * std::exp(kFadeInSeconds / rate), fadeOutStartHz(seconds))};
}

TEST(SweepDistortion, DoublingTheSweepGainsAboutThreeDecibelsOfImpulseToNoise) {
    const struct {
        double seconds;
        std::uint64_t seed;
    } lengths[] = {{1.0, 11}, {2.0, 12}, {4.0, 13}};
    std::vector<double> measured;
    for (const auto& l : lengths) {
        const ImpulseToNoise ratio = impulseToNoise(l.seconds, l.seed);
        // 0.1 dB for the estimate from 36000 samples of noise.
        EXPECT_GT(ratio.measuredDb, ratio.withoutFadesDb - 0.1) << l.seconds << " s";
        EXPECT_LT(ratio.measuredDb, ratio.fullLevelDb + 0.1) << l.seconds << " s";
        RecordProperty("impulse_to_noise_db_" + std::to_string(static_cast<int>(l.seconds)) + "s",
                       std::to_string(ratio.measuredDb));
        std::cout << "impulse to noise, " << l.seconds << " s sweep: " << ratio.measuredDb
                  << " dB (expected " << ratio.withoutFadesDb << " .. " << ratio.fullLevelDb
                  << " dB)\n";
        measured.push_back(ratio.measuredDb);
    }
    EXPECT_NEAR(measured[1] - measured[0], 3.0, 1.0);
    EXPECT_NEAR(measured[2] - measured[1], 3.0, 1.0);
}

TEST(SweepDistortion, RefusesResponsesItCannotRead) {
    const LogSweep sweep = makeSweep(2.0);
    const std::vector<double> recording = delayed(sweep.samples(), 0);
    const SweepImpulseResponse response = deconvolveSweep(sweep, recording);

    EXPECT_THROW((void)sweepDistortion(sweep, deconvolveSweep(sweep, recording, 1), kGrid),
                 std::invalid_argument)
        << "no harmonics";
    SweepImpulseResponse shuffled = response;
    std::swap(shuffled.harmonics[0], shuffled.harmonics[1]);
    EXPECT_THROW((void)sweepDistortion(sweep, shuffled, kGrid), std::invalid_argument)
        << "harmonics out of order";
    EXPECT_THROW((void)sweepDistortion(sweep, response, kGrid, TimedLinearResponse{{}, 0}),
                 std::invalid_argument)
        << "no linear response";
    EXPECT_THROW(
        (void)sweepDistortion(sweep, response, kGrid,
                              TimedLinearResponse{response.linear, response.linear.size()}),
        std::invalid_argument)
        << "origin outside the linear response";
    // Harmonic 5's cut reaches L ln(5/4) / 2 = 31 ms (1510 samples) past its impulse.
    EXPECT_THROW(
        (void)sweepDistortion(sweep, deconvolveSweep(sweep, delayed(sweep.samples(), 2000)), kGrid),
        std::invalid_argument)
        << "latency beyond harmonic 5's cut";
    EXPECT_NO_THROW((void)sweepDistortion(
        sweep, deconvolveSweep(sweep, delayed(sweep.samples(), 1000)), kGrid));
}

TEST(SweepDistortion, WritesACurveAsADistortionRecord) {
    const DistortionCurve curve{{100.0, 1000.0, 10000.0}, {1.0, 0.25, 3.5}};
    auto record = z5::core::TDatentyp::allocate(1);
    record->sttag = "kept";
    record->append(5.0f, 5.0f);
    z5::procedures::writeDistortionCurve(curve, *record);
    EXPECT_EQ(z5::core::EinheitText(record->bEinheitIndex), "kx/%");
    ASSERT_EQ(record->eintraege, 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(record->xx[i], static_cast<float>(curve.hz[i]));
        EXPECT_FLOAT_EQ(record->yy[i], static_cast<float>(curve.percent[i]));
    }
    EXPECT_EQ(record->sttag, "kept");
}

} // namespace
