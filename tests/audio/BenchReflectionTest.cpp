// The microphone's one reflection on the virtual bench: a delayed, scaled copy of the direct
// sound, in the analytic response, in the recordings, and in the set-up check.

#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/BenchSetupCheck.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace z5::audio::bench;

constexpr double kPi = std::numbers::pi;
constexpr double kSoundSpeed = 343.0; // m/s, air at 20 degC
constexpr double kExtraPath = 1.2;    // m, the reflection's detour
constexpr double kLevelDb = -6.0;

double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The bench's default driver in the Acoustic position, the microphone on input 1 at 1 m.
BenchSetup acoustic(double reflectionPath) {
    BenchSetup s;
    s.position = AdapterPosition::Acoustic;
    s.microphone.distance = 1.0;
    s.microphone.reflectionPathMetres = reflectionPath;
    s.microphone.reflectionLevelDb = kLevelDb;
    return s;
}

TEST(BenchReflection, ResponseIsTheDirectSoundTimesOnePlusItsDelayedCopy) {
    const BenchSetup direct = acoustic(0.0);
    const BenchSetup reflected = acoustic(kExtraPath);
    const double g = std::pow(10.0, kLevelDb / 20.0); // 0.501
    // Comb filter of a single echo: 1 + g e^(-j w tau), tau = path / c.
    const auto comb = [&](double f) {
        return 1.0 + g * std::polar(1.0, -2.0 * kPi * f * kExtraPath / kSoundSpeed);
    };
    for (double f = 20.0; f <= 20000.0; f *= std::pow(2.0, 1.0 / 48.0)) {
        const Complex ratio = benchResponse(reflected, 1, 1, f) / benchResponse(direct, 1, 1, f);
        EXPECT_NEAR(std::abs(ratio - comb(f)), 0.0, 1e-9) << f << " Hz";
    }
    // Half a period late at c / 2 tau: the first notch, 1 - g; a whole period late: 1 + g.
    const double notch = kSoundSpeed / (2.0 * kExtraPath); // 142.9 Hz
    const double notchDb =
        db(std::abs(benchResponse(reflected, 1, 1, notch) / benchResponse(direct, 1, 1, notch)));
    EXPECT_NEAR(notchDb, -6.041, 0.001) << "20 log10(1 - 0.501)";
    const double peakDb = db(std::abs(benchResponse(reflected, 1, 1, 2.0 * notch) /
                                      benchResponse(direct, 1, 1, 2.0 * notch)));
    EXPECT_NEAR(peakDb, 3.529, 0.001) << "20 log10(1 + 0.501)";

    // The reference input hears no reflection.
    EXPECT_EQ(benchResponse(reflected, 1, 2, 1000.0), benchResponse(direct, 1, 2, 1000.0));
}

TEST(BenchReflection, LevelIsIgnoredWithoutAPath) {
    BenchSetup loud = acoustic(0.0);
    loud.microphone.reflectionLevelDb = 0.0;
    for (const double f : {20.0, 142.9, 1000.0, 20000.0}) {
        EXPECT_EQ(benchResponse(loud, 1, 1, f), benchResponse(acoustic(0.0), 1, 1, f)) << f;
    }
}

// A band-limited click, a Hann pulse of kPulseTaps samples (main lobe to 6 kHz at 48 kHz): its
// recorded peak hardly changes when the arrival falls between samples.
constexpr std::size_t kPulseTaps = 16;

std::vector<float> hannPulse(std::size_t length) {
    std::vector<float> x(length, 0.0f);
    for (std::size_t n = 0; n <= kPulseTaps; ++n) {
        const double phase = 2.0 * kPi * static_cast<double>(n) / kPulseTaps;
        x[n] = static_cast<float>(10000.0 * 0.5 * (1.0 - std::cos(phase)));
    }
    return x;
}

std::vector<float> recordMicrophone(const BenchSetup& setup, const std::vector<float>& out) {
    std::vector<float> in1(out.size()), in2(out.size());
    BenchSimulator(setup).process(out, out, in1, in2);
    return in1;
}

// Where and how high the largest value of x is, from the parabola through the three samples
// around it.
struct Peak {
    double at;    // samples
    double value; // digits
};

Peak peakOf(const std::vector<double>& x) {
    const auto top = static_cast<std::size_t>(std::max_element(x.begin(), x.end()) - x.begin());
    const double left = x.at(top - 1), mid = x[top], right = x.at(top + 1);
    const double curvature = left - 2.0 * mid + right;
    const double shift = 0.5 * (left - right) / curvature;
    return {static_cast<double>(top) + shift, mid - 0.25 * (left - right) * shift};
}

TEST(BenchReflection, RecordingShowsASecondArrivalAfterTheExtraPathsTimeOfFlight) {
    constexpr int kRate = 48000;
    struct Geometry {
        double distance; // m, driver to microphone
        double path;     // m, the reflection's detour
    };
    // 1 m with a reflection 1.2 m longer; and the farthest microphone with the longest detour
    // the window offers, whose copy arrives 0.437 s after the click: the FIR still holds it.
    for (const Geometry g : {Geometry{1.0, kExtraPath}, Geometry{100.0, 50.0}}) {
        SCOPED_TRACE(std::to_string(g.distance) + " m + " + std::to_string(g.path) + " m");
        const double arrival = (g.distance + g.path) / kSoundSpeed * kRate; // samples
        const std::vector<float> click = hannPulse(static_cast<std::size_t>(arrival) + 4800);
        const auto setupOf = [&](double path) {
            BenchSetup s = acoustic(path);
            s.microphone.distance = g.distance;
            s.converter.sampleRate = kRate;
            s.converter.bits = 24; // steps of 1/256 digit
            // A direct peak of some 1900 digits at any distance (1/r).
            s.microphone.preampGainDb = 40.0 + db(g.distance);
            return s;
        };
        const std::vector<float> off = recordMicrophone(setupOf(0.0), click);
        const std::vector<float> on = recordMicrophone(setupOf(g.path), click);

        const std::vector<double> direct(off.begin(), off.end());
        // The bench is linear, so what the reflection adds is the difference of the recordings.
        std::vector<double> added(on.size());
        for (std::size_t t = 0; t < on.size(); ++t) {
            added[t] = static_cast<double>(on[t]) - static_cast<double>(off[t]);
        }
        const Peak first = peakOf(direct);
        const Peak second = peakOf(added);
        ASSERT_GT(first.value, 1000.0) << "a click far above the 1/256-digit steps";

        // The direct sound: the converter's 128 samples, the pulse's centre and the air.
        const double flight = g.distance / kSoundSpeed * kRate; // 139.9 samples per metre
        EXPECT_NEAR(first.at, 128.0 + kPulseTaps / 2.0 + flight, 4.0)
            << "later only by the driver's own delay, about its Le / Re = 83 us";
        // The copy: tau = path / 343 m/s later (3.499 ms for 1.2 m), 6 dB lower.
        const double tau = g.path / kSoundSpeed * kRate;
        EXPECT_NEAR(second.at - first.at, tau, 0.05) << "within 1 us";
        EXPECT_NEAR(db(second.value / first.value), kLevelDb, 0.3);
        const auto absLess = [](double a, double b) { return std::abs(a) < std::abs(b); };
        const auto reflectionTime = static_cast<std::ptrdiff_t>(std::lround(first.at + tau));
        const double early =
            *std::max_element(added.begin(), added.begin() + reflectionTime - 24, absLess);
        EXPECT_LT(std::abs(early), 1e-3 * first.value) << "nothing of it arrives earlier";

        // Without the reflection only the direct sound's decay is there at that time.
        const double tail = *std::max_element(direct.begin() + reflectionTime - 8,
                                              direct.begin() + reflectionTime + 9, absLess);
        EXPECT_LT(std::abs(tail), 0.1 * first.value) << "below -20 dB re the direct peak";
    }
}

// --- Limits -----------------------------------------------------------------------------

TEST(BenchReflection, PathAndLevelOutsideTheirRangesAreRefused) {
    struct Case {
        double path;
        double level;
        std::vector<std::string> corrected; // names, in the check's order
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.0, -6.0, {}},
        {50.0, -60.0, {}},
        {12.5, 0.0, {}},
        {60.0, -6.0, {"Reflection path m"}},
        {1.2, 3.0, {"Reflection level dB"}},
        {-0.5, -61.0, {"Reflection path m", "Reflection level dB"}},
        {nan, nan, {"Reflection path m", "Reflection level dB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.path) + " m, " + std::to_string(c.level) + " dB");
        BenchSetup setup = acoustic(c.path);
        setup.microphone.reflectionLevelDb = c.level;
        if (c.corrected.empty()) {
            EXPECT_NO_THROW(benchResponse(setup, 1, 1, 1000.0));
        } else {
            EXPECT_THROW(benchResponse(setup, 1, 1, 1000.0), std::invalid_argument);
            EXPECT_THROW(BenchSimulator{setup}, std::invalid_argument);
        }
        std::vector<std::string> names;
        for (const BenchCorrection& correction : correctBenchSetup(setup)) {
            names.push_back(correction.name);
        }
        EXPECT_EQ(names, c.corrected);
        EXPECT_NO_THROW(benchResponse(setup, 1, 1, 1000.0)) << "the corrected set-up runs";
    }

    BenchSetup far = acoustic(60.0);
    far.microphone.reflectionLevelDb = 3.0;
    const std::vector<BenchCorrection> corrections = correctBenchSetup(far);
    ASSERT_EQ(corrections.size(), 2u);
    EXPECT_EQ(describe(corrections[0]),
              "\"Reflection path m\" 60 cannot be simulated; default 0 used");
    EXPECT_EQ(describe(corrections[1]),
              "\"Reflection level dB\" 3 cannot be simulated; default -6 used");
    EXPECT_EQ(far.microphone.reflectionPathMetres, 0.0);
    EXPECT_EQ(far.microphone.reflectionLevelDb, -6.0);
}

} // namespace
