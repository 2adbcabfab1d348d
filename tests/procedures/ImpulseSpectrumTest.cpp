#include "procedures/ImpulseSpectrum.h"

#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

using z5::procedures::gatedSpectrum;
using z5::procedures::GateRequest;

constexpr double kPi = std::numbers::pi;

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

// The first-order RC low-pass by the bilinear transform: y[n] = b (x[n] + x[n-1]) - a y[n-1].
struct LowPass {
    LowPass(double fc, double rate) {
        const double k = std::tan(kPi * fc / rate);
        b = k / (1 + k);
        a = (k - 1) / (1 + k);
    }
    std::complex<double> response(double f, double rate) const {
        const std::complex<double> z1 = std::polar(1.0, -2 * kPi * f / rate);
        return b * (1.0 + z1) / (1.0 + a * z1);
    }
    double b = 0;
    double a = 0;
};

double wrapDeg(double deg) {
    return std::remainder(deg, 360.0);
}

TEST(ImpulseSpectrum, ADeltaReadsZeroDecibelsAndItsLeadAsAFallingPhase) {
    struct Case {
        double rate;
        double leadMs;
        double lengthMs;
        std::size_t minimumPoints;
    };
    const Case cases[] = {{48000, 0.0, 5.0, 0},
                          {48000, 0.5, 5.0, 4096},
                          {44100, 0.333, 2.7, 256},
                          {192000, 1.0, 10.0, 0}};
    for (const Case& c : cases) {
        Curve curve(c.rate, 4000);
        const std::size_t peak = 1000;
        curve.y[peak] = 61.04f; // a level of 20000 digits, in % of full scale
        const auto result = gatedSpectrum(
            curve.x, curve.y, GateRequest{peak, c.leadMs, c.lengthMs, 61.04f, c.minimumPoints});
        ASSERT_TRUE(result.spectrum) << result.error;
        const auto& s = *result.spectrum;
        EXPECT_NEAR(s.sampleRate, c.rate, c.rate * 1e-5);
        EXPECT_DOUBLE_EQ(s.lowestValidHz, 1000.0 / c.lengthMs);
        // The lead in whole samples, at the rate the curve's (float) time steps give.
        const double leadSeconds = std::round(c.leadMs * c.rate / 1000.0) / s.sampleRate;
        for (std::size_t k = 0; k < s.frequency.size(); k += 7) {
            EXPECT_NEAR(s.levelDb[k], 0.0, 1e-6) << s.frequency[k] << " Hz";
            EXPECT_NEAR(wrapDeg(s.phaseDeg[k] + 360.0 * s.frequency[k] * leadSeconds), 0.0, 1e-3)
                << s.frequency[k] << " Hz";
        }
    }
}

// The curve's own sample rate counts: a low-pass recorded at 44.1 kHz reads its -3 dB corner
// where it is, not shifted by a device now running at 48 kHz.
TEST(ImpulseSpectrum, ALowPassFollowsItsTextbookResponseAtTheCurvesOwnRate) {
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        const LowPass rc(1000.0, rate);
        Curve curve(rate, 8192);
        const std::size_t start = 100;
        double previousIn = 0;
        double previousOut = 0;
        for (std::size_t n = start; n < curve.y.size(); ++n) {
            const double in = n == start ? 1.0 : 0.0;
            const double out = rc.b * (in + previousIn) - rc.a * previousOut;
            curve.y[n] = static_cast<float>(100.0 * out);
            previousIn = in;
            previousOut = out;
        }
        // The peak is the first sample; a 20 ms window holds the whole decay.
        const auto result = gatedSpectrum(curve.x, curve.y, GateRequest{start, 0, 20, 100, 0});
        ASSERT_TRUE(result.spectrum) << result.error;
        const auto& s = *result.spectrum;
        for (std::size_t k = 0; k < s.frequency.size(); ++k) {
            const double f = s.frequency[k];
            if (f < 3 * s.lowestValidHz || f > 20000) {
                continue;
            }
            const std::complex<double> h = rc.response(f, rate);
            EXPECT_NEAR(s.levelDb[k], 20 * std::log10(std::abs(h)), 0.05) << f << " Hz at " << rate;
            EXPECT_NEAR(wrapDeg(s.phaseDeg[k] - std::arg(h) * 180 / kPi), 0.0, 0.5) << f << " Hz";
        }
    }
}

// A reflection 3 ms after the direct sound at -6 dB: a window that ends before it reads the
// direct sound alone (flat), the whole curve shows the comb (1 +- 0.5: +3.5 / -6 dB).
TEST(ImpulseSpectrum, AWindowBeforeTheReflectionKeepsItOut) {
    const double rate = 48000;
    Curve curve(rate, 4096);
    const std::size_t peak = 200;
    curve.y[peak] = 100.0f;
    curve.y[peak + 144] = 50.0f; // 3 ms later
    const auto gated = gatedSpectrum(curve.x, curve.y, GateRequest{peak, 0.2, 2.5, 100, 4096});
    const auto whole = gatedSpectrum(curve.x, curve.y, GateRequest{peak, 0.2, 60, 100, 4096});
    ASSERT_TRUE(gated.spectrum && whole.spectrum);
    double lowest = 0;
    double highest = 0;
    for (std::size_t k = 0; k < gated.spectrum->frequency.size(); ++k) {
        if (gated.spectrum->frequency[k] < gated.spectrum->lowestValidHz) {
            continue;
        }
        EXPECT_NEAR(gated.spectrum->levelDb[k], 0.0, 0.1) << gated.spectrum->frequency[k];
        lowest = std::min(lowest, whole.spectrum->levelDb[k]);
        highest = std::max(highest, whole.spectrum->levelDb[k]);
    }
    EXPECT_NEAR(highest, 20 * std::log10(1.5), 0.05);
    EXPECT_NEAR(lowest, 20 * std::log10(0.5), 0.05);
}

TEST(ImpulseSpectrum, WindowsThatCannotBeAreRefusedWithAReason) {
    Curve curve(48000, 100);
    curve.y[10] = 50.0f;
    struct Case {
        const char* name;
        GateRequest request;
        std::size_t points;
    };
    const Case cases[] = {
        {"negative ton", {10, -0.1, 1.0, 50, 0}, 100},
        {"toff before the peak", {10, 0.5, 0.4, 50, 0}, 100},
        {"toff at ton", {10, 0.5, 0.5, 50, 0}, 100},
        {"no unit peak", {10, 0.0, 1.0, 0, 0}, 100},
        {"peak beyond the curve", {100, 0.0, 1.0, 50, 0}, 100},
        {"one point", {0, 0.0, 1.0, 50, 0}, 1},
    };
    for (const Case& c : cases) {
        const std::span<const float> x(curve.x.data(), c.points);
        const std::span<const float> y(curve.y.data(), c.points);
        const auto result = gatedSpectrum(x, y, c.request);
        EXPECT_FALSE(result.spectrum.has_value()) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    // A window reaching before the curve's start reads zeros there, not other memory.
    const auto early = gatedSpectrum(curve.x, curve.y, GateRequest{10, 1.0, 1.5, 50, 0});
    ASSERT_TRUE(early.spectrum) << early.error;
    EXPECT_NEAR(early.spectrum->levelDb[0], 0.0, 1e-6);
}

} // namespace
