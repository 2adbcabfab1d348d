// The cumulative spectral decay against the textbook decay of a resonance, and against the
// gated response of the impulse view for its first slice.

#include "procedures/Waterfall.h"

#include "procedures/ImpulseSpectrum.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace {

using z5::procedures::computeWaterfall;
using z5::procedures::Waterfall;
using z5::procedures::WaterfallRequest;
using z5::procedures::WaterfallSlice;

constexpr double kPi = std::numbers::pi;
constexpr double kDbPerNeper = 20.0 / std::numbers::ln10; // 8.686 dB

// An impulse curve as the measurement stores it: x in ms at 1000/fs, y in % of full scale.
struct Curve {
    Curve(double rate, std::size_t n) : x(n), y(n, 0.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = static_cast<float>(1000.0 * static_cast<double>(i) / rate);
        }
    }
    std::vector<float> x;
    std::vector<float> y;
};

// The second-order band-pass H(s) = (w0/Q) s / (s^2 + (w0/Q) s + w0^2), gain 1 at f0. Its
// impulse response rings at wd = w0 sqrt(1 - 1/(4 Q^2)) and dies away with the time constant
// tau = 2Q / w0 = Q / (pi f0):
//   h(t) = (w0/Q) e^(-t/tau) (cos(wd t) - sin(wd t) / (tau wd)),  t >= 0.
struct BandPass {
    double f0 = 1000.0;
    double q = 10.0;
    double w0() const { return 2 * kPi * f0; }
    double tau() const { return q / (kPi * f0); }
    double wd() const { return w0() * std::sqrt(1 - 1 / (4 * q * q)); }
    double impulse(double t) const {
        return w0() / q * std::exp(-t / tau()) *
               (std::cos(wd() * t) - std::sin(wd() * t) / (tau() * wd()));
    }
    // |H(f)| = 1 / sqrt(1 + Q^2 (f/f0 - f0/f)^2).
    double gain(double f) const {
        const double detune = f / f0 - f0 / f;
        return 1 / std::sqrt(1 + q * q * detune * detune);
    }
};

// The band-pass's impulse response sampled from `peak` on (times 1/fs, so its spectrum has the
// band-pass's gain), `unitPeak` high for a unit-gain delta; `direct` adds that delta at the
// peak (a driver's direct sound with its resonance ringing on). The sample at the response's
// jump takes the mean of both sides (0 before, h(0) after): the sampled response then has the
// band-pass's spectrum to O(1/fs^2) instead of O(1/fs).
Curve resonanceCurve(double rate, std::size_t n, std::size_t peak, double unitPeak, bool direct) {
    const BandPass bp;
    Curve curve(rate, n);
    for (std::size_t i = peak; i < n; ++i) {
        const double t = static_cast<double>(i - peak) / rate;
        const double atJump = i == peak ? 0.5 : 1.0;
        curve.y[i] = static_cast<float>(atJump * unitPeak * bp.impulse(t) / rate);
    }
    if (direct) {
        curve.y[peak] += static_cast<float>(unitPeak);
    }
    return curve;
}

Waterfall waterfallOf(const Curve& curve, const WaterfallRequest& request) {
    std::string error;
    const auto w = computeWaterfall(curve.x, curve.y, request, error);
    EXPECT_TRUE(w.has_value()) << error;
    return w.value_or(Waterfall{});
}

// A slice's level at `hz`, linear in dB between the two points around it.
double levelAt(const WaterfallSlice& s, double hz) {
    const auto above = std::lower_bound(s.hz.begin(), s.hz.end(), static_cast<float>(hz));
    const auto k = static_cast<std::size_t>(above - s.hz.begin());
    if (k == 0 || k >= s.hz.size()) {
        ADD_FAILURE() << hz << " Hz lies outside the slice";
        return 0;
    }
    const double share = (hz - s.hz[k - 1]) / (s.hz[k] - s.hz[k - 1]);
    return s.db[k - 1] + share * (s.db[k] - s.db[k - 1]);
}

std::size_t peakSample(double tonMs, double rate) {
    return static_cast<std::size_t>(std::lround(tonMs * rate / 1000.0));
}

// A resonance rings on after the impulse with its envelope e^(-t/tau): at f0 each slice that
// starts t after the peak reads 8.686 t / tau dB below the first (slices that start before the
// peak still hold all of it). A window of 85 ms keeps the fade-out far below the first 30 dB,
// a step of 12 samples lets the 48 slices reach them.
TEST(Waterfall, AResonanceDiesAwayAtItsFrequencyWithItsTimeConstant) {
    const double rate = 48000;
    WaterfallRequest request;
    request.lengthMs = 85;
    request.fftExponent = 12;
    request.stepSamples = 12;
    request.unitPeak = 50;
    const std::size_t peak = peakSample(request.leadMs, rate);
    const Curve curve = resonanceCurve(rate, 8192, peak, request.unitPeak, false);
    const Waterfall w = waterfallOf(curve, request);
    ASSERT_EQ(w.slices.size(), 48u);
    EXPECT_EQ(w.fftLength, 4096u);
    EXPECT_EQ(w.notice, "");
    const BandPass bp;
    const double first = levelAt(w.slices[0], bp.f0);
    int checked = 0;
    for (std::size_t j = 0; j < w.slices.size(); ++j) {
        const double after = std::max(0.0, static_cast<double>(j * 12) - static_cast<double>(peak));
        const double fall = -kDbPerNeper * after / rate / bp.tau();
        if (fall < -30) {
            break;
        }
        // The ring's phase at the slice's start moves its level by up to 20 log10(1 + 1/(4Q))
        // = 0.2 dB; the 0.1 ms fade-in takes about 0.15 dB more.
        EXPECT_NEAR(levelAt(w.slices[j], bp.f0) - first, fall, 0.5) << "slice " << j;
        ++checked;
    }
    EXPECT_GT(checked, 40) << "the first 30 dB are covered";
}

// A driver's direct sound with a resonance ringing on: the first slice reads the two together,
// |1 + H(f)| (+6 dB at f0, about 0 dB an octave off, where |H| is -23.5 dB); once a slice starts
// after the peak only the ring is left, so the bins an octave off fall away at once while f0
// keeps its ridge: 6 dB down, then the resonance's decay.
TEST(Waterfall, OffResonanceFallsAwayWhileTheRidgeStays) {
    const double rate = 48000;
    WaterfallRequest request;
    request.lengthMs = 85;
    request.fftExponent = 12;
    request.stepSamples = 12;
    const std::size_t peak = peakSample(request.leadMs, rate);
    const Curve curve = resonanceCurve(rate, 8192, peak, request.unitPeak, true);
    const Waterfall w = waterfallOf(curve, request);
    ASSERT_EQ(w.slices.size(), 48u);
    const BandPass bp;
    const double r = w.referenceDb;
    EXPECT_NEAR(levelAt(w.slices[0], bp.f0) + r, 20 * std::log10(2.0), 0.1);
    for (const double f : {bp.f0 / 2, 2 * bp.f0}) {
        EXPECT_NEAR(levelAt(w.slices[0], f) + r, 0.0, -20 * std::log10(1 - bp.gain(f))) << f;
    }
    for (std::size_t j = 0; j < w.slices.size(); ++j) {
        if (j * 12 <= peak) {
            continue;
        }
        const double after = static_cast<double>(j * 12 - peak) / rate;
        const double ridge = levelAt(w.slices[j], bp.f0) - levelAt(w.slices[0], bp.f0);
        EXPECT_NEAR(ridge, -20 * std::log10(2.0) - kDbPerNeper * after / bp.tau(), 0.5)
            << "slice " << j;
        for (const double f : {bp.f0 / 2, 2 * bp.f0}) {
            const double fall = levelAt(w.slices[j], f) - levelAt(w.slices[0], f);
            EXPECT_LT(fall, ridge - 10) << f << " Hz, slice " << j;
        }
    }
}

// The first slice is the gated response of the impulse view: the same window (ton before the
// peak, toff long, the same fade-out) and the same transform length, so the same levels.
TEST(Waterfall, TheFirstSliceIsTheGatedResponse) {
    struct Case {
        double rate;
        double tonMs;
        double toffMs;
        int fftExponent;
        const char* notice;
    };
    const Case cases[] = {{48000, 0.333, 5.0, 10, "max FFT=256"},
                          {44100, 0.5, 2.4, 8, "max FFT=128"},
                          {96000, 1.0, 30.0, 12, ""},
                          {48000, 0.333, 2.4, 10, "max FFT=128"}};
    for (const Case& c : cases) {
        WaterfallRequest request;
        request.leadMs = c.tonMs;
        request.lengthMs = c.toffMs;
        request.fftExponent = c.fftExponent;
        request.unitPeak = 61.04;
        request.upperHz = c.rate / 2;
        const std::size_t peak = peakSample(c.tonMs, c.rate);
        const Curve curve = resonanceCurve(c.rate, 4096, peak, request.unitPeak, true);
        const Waterfall w = waterfallOf(curve, request);
        ASSERT_FALSE(w.slices.empty());
        EXPECT_EQ(w.notice, c.notice) << c.rate << " Hz, toff " << c.toffMs;

        const auto gated = z5::procedures::gatedSpectrum(
            curve.x, curve.y,
            z5::procedures::GateRequest{peak, c.tonMs, c.toffMs, request.unitPeak, 0});
        ASSERT_TRUE(gated.spectrum) << gated.error;
        const auto& g = *gated.spectrum;
        EXPECT_EQ(g.points, w.fftLength);
        const WaterfallSlice& first = w.slices[0];
        ASSERT_EQ(first.hz.size(), g.frequency.size()) << "every bin up to fs/2";
        for (std::size_t k = 0; k < first.hz.size(); ++k) {
            EXPECT_NEAR(first.hz[k], g.frequency[k], g.frequency[k] * 1e-6) << k;
            // The slices hold floats: a few millionths of a dB.
            EXPECT_NEAR(first.db[k] + w.referenceDb, g.levelDb[k], 1e-3) << g.frequency[k];
        }
    }
}

TEST(Waterfall, SlicesSpanAMillisecondsWorthOfStepsAndAtMost255) {
    struct Case {
        double rate;
        int step;
        std::size_t slices;
        int usedStep;
        bool widened;
    };
    const Case cases[] = {{44100, 3, 44, 3, false},    {48000, 3, 48, 3, false},
                          {384000, 3, 255, 5, true},   {8000, 20, 8, 20, false},
                          {48000, 0, 48, 1, false},    {48000, 50, 48, 20, false},
                          {192000, 20, 192, 20, false}};
    for (const Case& c : cases) {
        WaterfallRequest request;
        request.lengthMs = 20;
        request.stepSamples = c.step;
        const Curve curve = resonanceCurve(c.rate, 8192, peakSample(request.leadMs, c.rate),
                                           request.unitPeak, true);
        const Waterfall w = waterfallOf(curve, request);
        EXPECT_EQ(w.slices.size(), c.slices) << c.rate;
        EXPECT_EQ(w.stepSamples, c.usedStep) << c.rate;
        EXPECT_NEAR(w.sampleRate, c.rate, c.rate * 1e-5);
        // Z slices m samples apart: Z m / fs (44 x 3 / 44.1 kHz = 2.993 ms).
        const double zMax = static_cast<double>(c.slices) * c.usedStep / c.rate * 1000;
        EXPECT_NEAR(w.zMaxMs, zMax, 1e-4) << c.rate;
        for (std::size_t j = 0; j < w.slices.size(); ++j) {
            EXPECT_NEAR(w.slices[j].zMs, static_cast<double>(j) * c.usedStep / c.rate * 1000, 1e-4)
                << c.rate << " slice " << j;
        }
        const bool says =
            w.notice.find("255 slices, step=" + std::to_string(c.usedStep)) != std::string::npos;
        EXPECT_EQ(says, c.widened) << w.notice;
        if (c.widened) {
            // fs / 1000 slices m samples apart would have spanned m ms.
            EXPECT_GE(zMax, static_cast<double>(c.step)) << "no less depth than asked";
        }
    }
}

// A 2.4 ms window at 48 kHz holds 115 samples: it is transformed at 128 points (375 Hz bins,
// 53 of them up to 20 kHz) instead of the 1024 asked for.
TEST(Waterfall, AShortWindowIsTransformedAtThePowerOfTwoThatHoldsIt) {
    const double rate = 48000;
    WaterfallRequest request;
    request.lengthMs = 2.4;
    request.fftExponent = 10;
    const Curve curve =
        resonanceCurve(rate, 1000, peakSample(request.leadMs, rate), request.unitPeak, true);
    const Waterfall w = waterfallOf(curve, request);
    EXPECT_EQ(w.fftLength, 128u);
    EXPECT_NE(w.notice.find("max FFT=128"), std::string::npos) << w.notice;
    for (const WaterfallSlice& s : w.slices) {
        ASSERT_EQ(s.hz.size(), 53u);
        ASSERT_EQ(s.db.size(), 53u);
        EXPECT_NEAR(s.hz.front(), 375.0, 1e-2);
        EXPECT_LE(s.hz.back(), 20000.0);
        EXPECT_GT(s.hz.back() + 375.0, 20000.0);
    }
    // A window of just the transform's length is transformed as asked, and nothing is said.
    request.fftExponent = 7;       // clamped to 8: 256 points
    request.lengthMs = 256 / 48.0; // 256 samples
    const Waterfall exact = waterfallOf(curve, request);
    EXPECT_EQ(exact.fftLength, 256u);
    EXPECT_EQ(exact.notice, "");
}

// A window longer than the transform: each slice holds the first N samples of what remains.
// A reflection 10 ms (480 samples) after the direct sound, at half its height, lies beyond the
// first slice's 256 samples, so that slice reads the direct sound alone (0 dB flat); slices
// that start after the direct sound hold nothing until the reflection comes within their 256
// samples, then read it alone (-6 dB flat), then nothing again. The curve ends before the
// window: beyond it the window reads zeros.
TEST(Waterfall, SlicesOfALongWindowHoldTheirFirstTransformLength) {
    const double rate = 48000;
    WaterfallRequest request;
    request.lengthMs = 100; // 4800 samples, past the 1000-point curve
    request.fftExponent = 8;
    request.stepSamples = 12;
    const std::size_t peak = peakSample(request.leadMs, rate); // 16
    const std::size_t reflection = peak + 480;
    Curve curve(rate, 1000);
    curve.y[peak] = 1.0f;
    curve.y[reflection] = 0.5f;
    const Waterfall w = waterfallOf(curve, request);
    ASSERT_EQ(w.slices.size(), 48u);
    EXPECT_EQ(w.notice, "slices cut at FFT=256");
    EXPECT_NEAR(w.referenceDb, 0.0, 1e-9);
    const std::size_t fadeIn = 5; // 0.1 ms
    for (std::size_t j = 0; j < w.slices.size(); ++j) {
        const std::size_t start = j * 12;
        double expected = -200; // nothing within the slice's 256 samples
        if (start <= peak) {
            expected = 0;
        } else if (start + fadeIn <= reflection && reflection < start + 256) {
            expected = 20 * std::log10(0.5);
        } else if (start <= reflection && reflection < start + 256) {
            continue; // the reflection inside the slice's fade-in
        }
        if (j == 1) {
            continue; // the direct sound inside slice 1's fade-in
        }
        for (std::size_t k = 0; k < w.slices[j].db.size(); k += 5) {
            EXPECT_NEAR(w.slices[j].db[k], expected, 1e-3)
                << "slice " << j << " at " << w.slices[j].hz[k] << " Hz";
        }
    }
}

TEST(Waterfall, ASilentCurveReadsTheFloorEverywhere) {
    for (const double rate : {44100.0, 48000.0, 384000.0}) {
        const Curve curve(rate, 4096);
        WaterfallRequest request;
        request.lengthMs = 5;
        const Waterfall w = waterfallOf(curve, request);
        ASSERT_FALSE(w.slices.empty());
        EXPECT_EQ(w.referenceDb, 0.0) << "nothing to refer to";
        for (const WaterfallSlice& s : w.slices) {
            ASSERT_FALSE(s.db.empty());
            for (const float db : s.db) {
                ASSERT_EQ(db, -200.0f) << rate;
            }
        }
    }
}

// The reference frequency reads 0 dB in the first slice; outside the spectrum there is none
// and the levels stay re a unit-gain delta. 85 ms hold the whole ring at 4096 points: bins
// 11.7 Hz apart, where reading the resonance's peak (50 Hz half width) linearly in dB between
// two bins costs at most 0.06 dB.
TEST(Waterfall, TheReferenceFrequencyReadsZeroDecibelsInTheFirstSlice) {
    const double rate = 48000;
    const double unitPeak = 61.04; // a level of 20000 digits, in % of full scale
    const Curve curve =
        resonanceCurve(rate, 4096, peakSample(0.333, rate), unitPeak, false); // no direct sound
    const BandPass bp;
    for (const double referenceHz : {1000.0, 700.0, 1400.0}) {
        WaterfallRequest request;
        request.lengthMs = 85;
        request.fftExponent = 12;
        request.unitPeak = unitPeak;
        request.referenceHz = referenceHz;
        const Waterfall w = waterfallOf(curve, request);
        ASSERT_FALSE(w.slices.empty());
        EXPECT_NEAR(levelAt(w.slices[0], referenceHz), 0.0, 1e-4) << referenceHz;
        // R is the band-pass's own gain there, re the unit-gain delta.
        EXPECT_NEAR(w.referenceDb, 20 * std::log10(bp.gain(referenceHz)), 0.1) << referenceHz;
    }
    for (const double outside : {30000.0, 5.0, std::nan("")}) {
        WaterfallRequest request;
        request.lengthMs = 85;
        request.fftExponent = 12;
        request.unitPeak = unitPeak;
        request.referenceHz = outside;
        const Waterfall w = waterfallOf(curve, request);
        EXPECT_EQ(w.referenceDb, 0.0) << outside;
        EXPECT_NEAR(levelAt(w.slices[0], bp.f0), 0.0, 0.1) << "the band-pass's 0 dB at f0";
    }
}

TEST(Waterfall, WindowsThatCannotBeAreRefusedWithAReason) {
    const double rate = 48000;
    const Curve curve = resonanceCurve(rate, 300, 16, 50, true);
    struct Case {
        const char* name;
        std::size_t points;
        WaterfallRequest request;
        const char* error;
    };
    const WaterfallRequest fine{0.333, 2.4, 10, 3, 1000, 50, 20000};
    const auto with = [&](auto change) {
        WaterfallRequest r = fine;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"249 points", 249, fine, "Selected channel without data"},
        {"negative ton", 300, with([](auto& r) { r.leadMs = -0.1; }), nullptr},
        {"toff at ton", 300, with([](auto& r) { r.lengthMs = 0.333; }), nullptr},
        {"toff before ton", 300, with([](auto& r) { r.lengthMs = 0.2; }), nullptr},
        {"NaN toff", 300, with([](auto& r) { r.lengthMs = std::nan(""); }), nullptr},
        {"no unit peak", 300, with([](auto& r) { r.unitPeak = 0; }), nullptr},
        {"endless window", 300, with([](auto& r) { r.lengthMs = 1e300; }), nullptr},
        {"window under two samples", 300, with([](auto& r) {
             r.leadMs = 0;
             r.lengthMs = 0.01;
         }),
         nullptr},
        {"nothing below the upper frequency", 300, with([](auto& r) { r.upperHz = 100; }), nullptr},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto w =
            computeWaterfall(std::span<const float>(curve.x.data(), c.points),
                             std::span<const float>(curve.y.data(), c.points), c.request, error);
        EXPECT_FALSE(w.has_value()) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
    std::string error;
    EXPECT_FALSE(
        computeWaterfall(curve.x, std::span<const float>(curve.y.data(), 299), fine, error))
        << "x and y of different lengths";
    EXPECT_EQ(error, "Selected channel without data");
    EXPECT_TRUE(computeWaterfall(curve.x, curve.y, fine, error)) << error;
    EXPECT_EQ(error, "") << "a success leaves no reason";
}

} // namespace
