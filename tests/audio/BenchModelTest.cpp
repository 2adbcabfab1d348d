/*
 * Tests the bench model. The analytic functions (load impedance, driver parameters as mounted,
 * driver pressure, bench response) are checked against textbook formulas. BenchSimulator's
 * recordings are then checked against those analytic responses for level and phase, converter
 * delay and latency, resolution, noise, clipping, amplifier harmonics and block-wise streaming.
 * The helpers drive both outputs with one signal and read the recorded inputs by number. They
 * measure components with a single-frequency DFT over whole periods.
 */
#include "audio/device/bench/BenchModel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace z5::audio::bench;

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPowerDb = -3.0103; // 20 log10(1 / sqrt 2)

// Amplitude ratio in dB; a ratio of 0 gives minus infinity.
double db(double ratio) {
    return 20.0 * std::log10(ratio);
}
double degrees(Complex z) {
    return std::arg(z) * 180.0 / kPi;
}

struct Recording {
    std::vector<float> in1;
    std::vector<float> in2;
    // Any number other than 1 selects input 2.
    const std::vector<float>& input(int n) const { return n == 1 ? in1 : in2; }
};

// A whole run with output 2 carrying the same signal, as on the real adapter.
Recording simulate(const BenchSetup& setup, const std::vector<float>& out) {
    Recording r{std::vector<float>(out.size()), std::vector<float>(out.size())};
    // The same buffer goes to both outputs, and the inputs are as long as the output.
    BenchSimulator(setup).process(out, out, r.in1, r.in2);
    return r;
}

// Phase 0 at sample 0; the amplitude is in digits.
std::vector<float> sine(double amplitude, double hz, int rate, std::size_t length) {
    std::vector<float> x(length);
    for (std::size_t t = 0; t < length; ++t) {
        x[t] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(t) /
                                                       static_cast<double>(rate)));
    }
    return x;
}

std::vector<float> randomSignal(double amplitude, std::size_t length, unsigned seed) {
    // Seeded, so each seed always gives the same signal.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(-amplitude, amplitude);
    std::vector<float> x(length);
    for (float& v : x) {
        v = static_cast<float>(value(engine));
    }
    return x;
}

// Complex amplitude of the component at `hz` over the last `count` samples (a whole number
// of periods, so other harmonics of it do not leak in); phase re sample 0.
Complex phasor(const std::vector<float>& x, double hz, int rate, std::size_t count) {
    Complex sum = 0.0;
    // Requires count <= x.size(). The angle uses the absolute sample index, so phases are relative
    // to sample 0. A sine of amplitude A (phase 0 at t = 0) yields A at -90 degrees.
    for (std::size_t t = x.size() - count; t < x.size(); ++t) {
        const double angle = -2.0 * kPi * hz * static_cast<double>(t) / static_cast<double>(rate);
        sum += static_cast<double>(x[t]) * std::polar(1.0, angle);
    }
    // Twice the mean, so the magnitude is the component's peak amplitude.
    return 2.0 * sum / static_cast<double>(count);
}

int deviceInput(const BenchSetup& setup) {
    // Input 1 only for the acoustic position with the microphone on the left input; otherwise
    // input 2. The other input serves as the reference (3 - device).
    return setup.position == AdapterPosition::Acoustic && setup.microphone.onLeftInput ? 1 : 2;
}

// Bench setups of the cases below.
BenchSetup inAe(TwoPort twoPort) {
    BenchSetup s;
    s.position = AdapterPosition::AE;
    s.twoPort = twoPort;
    return s;
}

BenchSetup inZ(Load load) {
    BenchSetup s;
    s.position = AdapterPosition::Z;
    // 470 Ohm in series with the load, so a 10 Ohm load gives the 10 / 480 divider expected below.
    s.Rv = 470.0;
    s.load = load;
    return s;
}

DriverParameters driverWithoutLe() {
    DriverParameters d;
    d.Le = 0.0;
    return d;
}

// --- Analytic truth ---------------------------------------------------------------------------

TEST(BenchModelTruth, RlcNetworksAtTheirCharacteristicFrequencies) {
    struct Case {
        const char* name;
        RlcNetwork network;
        double hz;
        Complex expected;
    };
    // About 5033 Hz for these values.
    const double f0 = 1.0 / (2.0 * kPi * std::sqrt(1e-3 * 1e-6)); // L = 1 mH, C = 1 uF
    // Network fields are {parallel, R, L, C}. In the last case R = 0 and C = 0 leave only the
    // inductor, so Z = j 2 pi 1000 Hz x 1 mH, about 6.28j Ohm.
    const Case cases[] = {
        {"series RLC at resonance: L and C cancel", {false, 10.0, 1e-3, 1e-6}, f0, {10.0, 0.0}},
        {"series RC where |Xc| = R",
         {false, 10.0, 0.0, 1e-6},
         1.0 / (2 * kPi * 10.0 * 1e-6),
         {10.0, -10.0}},
        {"parallel RLC at resonance: the tank is open",
         {true, 100.0, 1e-3, 1e-6},
         f0,
         {100.0, 0.0}},
        {"parallel L alone: jwL", {true, 0.0, 1e-3, 0.0}, 1000.0, {0.0, 2 * kPi * 1000.0 * 1e-3}},
    };
    for (const Case& c : cases) {
        Load load;
        load.rlc = c.network;
        const Complex z = loadImpedance(load, c.hz);
        EXPECT_NEAR(z.real(), c.expected.real(), 1e-9) << c.name;
        EXPECT_NEAR(z.imag(), c.expected.imag(), 1e-9) << c.name;
    }
}

TEST(BenchModelTruth, DriverResonanceFollowsMassAndBox) {
    const DriverParameters bare = driverWithoutLe(); // fs 50 Hz, Mms 10 g, Qms 4, Qes 0.5
    // Vas = rho c^2 Sd^2 Cms with Cms = 1 / ((2 pi fs)^2 Mms).
    const double vas = kAirDensity * kSpeedOfSound * kSpeedOfSound * bare.Sd * bare.Sd /
                       std::pow(2 * kPi * bare.fs, 2) / bare.Mms;
    // Qms and Qes combine like parallel resistors: 4 x 0.5 / 4.5, about 0.444.
    const double qts = bare.Qms * bare.Qes / (bare.Qms + bare.Qes);
    struct Case {
        const char* name;
        std::function<void(DriverParameters&)> mount;
        double fs;  // textbook resonance as mounted
        double qts; // textbook total Q as mounted
    };
    const Case cases[] = {
        {"free air", [](DriverParameters&) {}, 50.0, qts},
        // Added mass m: fs' = fs sqrt(M / (M + m)), every Q grows by sqrt((M + m) / M).
        {"10 g added", [](DriverParameters& d) { d.addedMass = 0.010; }, 50.0 / std::sqrt(2.0),
         qts * std::sqrt(2.0)},
        // Closed box: fc = fs sqrt(1 + Vas / Vb), Qtc = Qts sqrt(1 + Vas / Vb).
        {"box of Vas / 3", [&](DriverParameters& d) { d.boxVolume = vas / 3; }, 100.0, 2 * qts},
        {"given by Vas, not Mms",
         [&](DriverParameters& d) {
             // Mms of zero makes the model derive the mass from Vas; the result must match the
             // free-air case.
             d.Mms = 0.0;
             d.Vas = vas;
         },
         50.0, qts},
    };
    for (const Case& c : cases) {
        DriverParameters d = bare;
        c.mount(d);
        const DriverTruth truth = driverTruth(d);
        EXPECT_NEAR(truth.fs, c.fs, 1e-9 * c.fs) << c.name;
        EXPECT_NEAR(truth.Qts, c.qts, 1e-9 * c.qts) << c.name;
        EXPECT_NEAR(truth.Vas, vas, 1e-9 * vas) << c.name << ": Vas is the bare driver's";

        Load load;
        load.kind = LoadKind::Driver;
        load.driver = d;
        // With Le = 0 the peak is real and Re (1 + Qms/Qes) = Re + Bl^2 / Rms, which neither
        // mass nor box changes.
        EXPECT_NEAR(std::abs(loadImpedance(load, c.fs)), 6.0 * (1.0 + 4.0 / 0.5), 1e-6) << c.name;
        // With the voice coil's inductance back in, the maximum of |Z| on a 0.01 % grid still
        // sits at fs.
        load.driver.Le = 0.0005;
        double peakHz = 0.0;
        double peak = 0.0;
        // From 0.5 fs to 2 fs in 0.01 % steps; the peak must lie within 0.5 % of fs.
        for (double f = 0.5 * c.fs; f < 2.0 * c.fs; f *= 1.0001) {
            const double magnitude = std::abs(loadImpedance(load, f));
            if (magnitude > peak) {
                peak = magnitude;
                peakHz = f;
            }
        }
        EXPECT_NEAR(peakHz, c.fs, 0.005 * c.fs) << c.name << ": |Z| peaks at the resonance";
    }
}

TEST(BenchModelTruth, DriverPressureAboveResonanceIsTheMassControlledAsymptote) {
    const DriverParameters d = driverWithoutLe();
    // Above fs the cone is mass controlled: v = Bl V / (jw Re Mms), so the half-space pressure
    // jw rho Sd v / (2 pi r) = rho Sd Bl V / (2 pi r Re Mms), independent of frequency.
    const double bl = std::sqrt(2 * kPi * d.fs * d.Mms * d.Re / d.Qes);
    // 2.83 V drive at r = 1 m.
    const double asymptote = kAirDensity * d.Sd * bl * 2.83 / (2 * kPi * 1.0 * d.Re * d.Mms);
    // The pressure as SPL re 20 uPa.
    EXPECT_NEAR(driverSplDb(d, 1000.0), db(asymptote / 20e-6), 0.5)
        << "at 20 fs the resonance and the back-EMF change the level by < 0.1 dB";

    // Half space: 1/r, and the time of flight r / c in the phase.
    const double f = 1000.0;
    const Complex ratio = driverPressure(d, f, 2.83, 2.0) / driverPressure(d, f, 2.83, 1.0);
    EXPECT_NEAR(std::abs(ratio), 0.5, 1e-12) << "twice the distance, half the pressure";
    // Multiplying by e^(+j w 1 m / c) undoes the extra metre's delay, leaving a phase of zero.
    EXPECT_NEAR(std::arg(ratio * std::polar(1.0, 2 * kPi * f * 1.0 / kSpeedOfSound)), 0.0, 1e-9)
        << "one metre more is 1 / 343 s more delay";
}

// --- Simulated recordings against the truth --------------------------------------------------

struct ResponseCase {
    const char* name;
    BenchSetup setup;
    double hz;          // a multiple of 10 Hz: whole periods in the 0.1 s analysed
    double expectedDb;  // device input re reference input; NaN: only benchResponse
    double expectedDeg; // ignored with NaN dB
};

std::vector<ResponseCase> responseCases() {
    std::vector<ResponseCase> cases;
    Load resistor;
    // A plain 10 Ohm resistor in series form, without L or C.
    resistor.rlc = {false, 10.0, 0.0, 0.0};
    BenchSetup divider = inZ(resistor);
    // 208 digits across the resistor: whole-digit steps, locked to the sine's period, would
    // bias its level by up to 0.1 %.
    divider.converter.bits = 24;
    // db(10 / 480) is about -33.6 dB, with no phase shift for a purely resistive divider.
    cases.push_back({"Z: 10 Ohm behind 470 Ohm", divider, 1000.0, db(10.0 / 480.0), 0.0});
    Load driver;
    driver.kind = LoadKind::Driver;
    driver.driver = driverWithoutLe();
    // db(54 / 524) is about -19.75 dB, real at fs because Le is zero.
    cases.push_back({"Z: driver at fs, Re (1 + Qms/Qes) = 54 Ohm", inZ(driver), 50.0,
                     db(54.0 / (470.0 + 54.0)), 0.0});
    driver.driver.Le = 0.0005;
    cases.push_back({"Z: driver with Le at 100 Hz, rising towards Nyquist", inZ(driver), 100.0,
                     std::numeric_limits<double>::quiet_NaN(), 0.0});
    cases.push_back({"AE: first-order low-pass at its corner",
                     inAe({.lowPassOrder = 1, .lowPassHz = 1000.0}), 1000.0, kHalfPowerDb, -45.0});
    cases.push_back({"AE: second-order Butterworth high-pass at its corner",
                     inAe({.highPassOrder = 2, .highPassHz = 100.0}), 100.0, kHalfPowerDb, 90.0});
    // R = 1 / (2 pi x 200 Hz x 1 uF), about 795.8 Ohm, so the network's corner is at 200 Hz.
    BenchSetup rc = inAe({.rcNetwork = true, .rcR = 1.0 / (2 * kPi * 200.0 * 1e-6), .rcC = 1e-6});
    rc.converter.sampleRate = 44100;
    cases.push_back({"AE: RC network at 1 / (2 pi R C), 44.1 kHz", rc, 200.0, kHalfPowerDb, -45.0});
    BenchSetup nearLimit = inAe({.lowPassOrder = 1, .lowPassHz = 10000.0});
    nearLimit.converter.sampleRate = 44100;
    cases.push_back({"AE: 10 kHz first-order low-pass at 20 kHz, just below the band limit",
                     nearLimit, 20000.0, std::numeric_limits<double>::quiet_NaN(), 0.0});
    BenchSetup amplified = inAe({.gain = 0.25});
    amplified.amplifier.inAePath = true;
    amplified.amplifier.gainDb = 6.0;
    amplified.converter.sampleRate = 96000;
    // db(0.25) + 6 is about -6.04 dB device re reference.
    cases.push_back(
        {"AE: two-port gain after the amplifier, 96 kHz", amplified, 1000.0, db(0.25) + 6.0, 0.0});
    BenchSetup acoustic;
    acoustic.position = AdapterPosition::Acoustic;
    acoustic.load.kind = LoadKind::Driver;
    acoustic.amplifier.gainDb = 20.0;
    acoustic.microphone.preampGainDb = 20.0;
    // Microphone off the left input, so deviceInput picks input 2 and input 1 is the reference.
    acoustic.microphone.onLeftInput = false;
    cases.push_back({"Acoustic: driver at 1 m, microphone on input 2", acoustic, 500.0,
                     std::numeric_limits<double>::quiet_NaN(), 0.0});
    return cases;
}

TEST(BenchModelResponse, RecordedSineMatchesTheAnalyticTransfer) {
    for (const ResponseCase& c : responseCases()) {
        const int rate = c.setup.converter.sampleRate;
        const int device = deviceInput(c.setup);
        const int reference = 3 - device;
        // Only output 1 drives the bench, and both inputs' responses come from it.
        const Complex truth =
            benchResponse(c.setup, 1, device, c.hz) / benchResponse(c.setup, 1, reference, c.hz);
        // NaN cases skip the textbook check and still compare simulation against benchResponse.
        if (!std::isnan(c.expectedDb)) {
            EXPECT_NEAR(db(std::abs(truth)), c.expectedDb, 1e-4) << c.name << ": textbook value";
            EXPECT_NEAR(degrees(truth), c.expectedDeg, 1e-4) << c.name << ": textbook value";
        }
        // 1 s of sine; the last 0.1 s are steady (every path has decayed long before).
        const Recording r = simulate(c.setup, sine(10000.0, c.hz, rate, rate));
        // A tenth of a second; with hz a multiple of 10 it holds whole periods.
        const auto analysed = static_cast<std::size_t>(rate / 10);
        const Complex measured = phasor(r.input(device), c.hz, rate, analysed) /
                                 phasor(r.input(reference), c.hz, rate, analysed);
        // Both inputs pass the same converter band limit and delay, so below the band limit
        // their ratio is the analog one: the FIRs hold it to about 0.001 dB.
        EXPECT_NEAR(db(std::abs(measured)), db(std::abs(truth)), 0.0087)
            << c.name << ": recorded level re reference within 0.1 %";
        // The phase of measured over truth, within 0.05 degrees.
        EXPECT_NEAR(degrees(measured / truth), 0.0, 0.05) << c.name << ": recorded phase";
    }
}

TEST(BenchModelResponse, OnlyOutputOneDrivesTheBench) {
    BenchSetup setup = inAe({});
    // Output 2 has no path to either input.
    EXPECT_EQ(benchResponse(setup, 2, 1, 1000.0), Complex{});
    EXPECT_EQ(benchResponse(setup, 2, 2, 1000.0), Complex{});
    const std::vector<float> silence(4800, 0.0f);
    const std::vector<float> loud = sine(20000.0, 1000.0, 48000, 4800);
    std::vector<float> in1(4800), in2(4800);
    // Silence on output 1 and a loud sine on output 2 must record exact zeros with the default
    // setup.
    BenchSimulator(setup).process(silence, loud, in1, in2);
    EXPECT_TRUE(std::all_of(in1.begin(), in1.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(std::all_of(in2.begin(), in2.end(), [](float v) { return v == 0.0f; }));
}

TEST(BenchModelResponse, RejectsWhatNoBenchCanBe) {
    // Output 3 does not exist, and a third-order low-pass is rejected.
    EXPECT_THROW(benchResponse(inAe({}), 3, 1, 1000.0), std::invalid_argument);
    EXPECT_THROW(benchResponse(inAe({.lowPassOrder = 3}), 1, 2, 1000.0), std::invalid_argument);
    BenchSetup bits = inAe({});
    // Only 16 and 24 bits are accepted.
    bits.converter.bits = 20;
    EXPECT_THROW(BenchSimulator{bits}, std::invalid_argument);
    BenchSetup noMass;
    noMass.position = AdapterPosition::Acoustic;
    // An acoustic driver needs its mass from Mms or from Vas.
    noMass.load.driver.Mms = 0.0; // and Vas = 0
    EXPECT_THROW(BenchSimulator{noMass}, std::invalid_argument);
    BenchSimulator simulator(inAe({}));
    std::vector<float> out(100), shortInput(99), in(100);
    // Each input buffer must be as long as the output.
    EXPECT_THROW(simulator.process(out, out, shortInput, in), std::invalid_argument);
}

// --- Converter ----------------------------------------------------------------------------

TEST(BenchModelConverter, InputsLagByTheConvertersDelayOf128Samples) {
    // The converters' filters: documented in BenchSimulator.h (kConverterDelaySamples).
    constexpr std::size_t kConverterDelay = kConverterDelaySamples;
    std::vector<float> click(1024, 0.0f);
    // A single click at sample 0; its recorded peak marks the total delay.
    click[0] = 10000.0f;
    for (const int latency : {0, 50}) {
        BenchSetup setup = inAe({});
        setup.converter.latencySamples = latency;
        const Recording r = simulate(setup, click);
        for (int input = 1; input <= 2; ++input) {
            const std::vector<float>& x = r.input(input);
            const auto peak =
                static_cast<std::size_t>(std::max_element(x.begin(), x.end()) - x.begin());
            // 128 samples of converter delay plus the set latency.
            EXPECT_EQ(peak, kConverterDelay + static_cast<std::size_t>(latency))
                << "input " << input << ", latency " << latency;
        }
    }
}

TEST(BenchModelConverter, LatencyDelaysTheRecordingBySamples) {
    BenchSetup setup = inAe({.lowPassOrder = 2, .lowPassHz = 3000.0});
    const std::vector<float> out = randomSignal(20000.0, 4800, 1);
    const Recording prompt = simulate(setup, out);
    for (const int latency : {1, 37, 1500}) {
        setup.converter.latencySamples = latency;
        const Recording late = simulate(setup, out);
        for (int input = 1; input <= 2; ++input) {
            const std::vector<float>& a = prompt.input(input);
            const std::vector<float>& b = late.input(input);
            const auto shift = static_cast<std::size_t>(latency);
            // The first latency samples must be exact zeros.
            ASSERT_TRUE(
                std::all_of(b.begin(), b.begin() + latency, [](float v) { return v == 0.0f; }))
                << "nothing recorded before the latency, " << latency;
            // The rest equals the undelayed recording sample for sample; the last latency samples
            // of the undelayed one fall off the end.
            ASSERT_TRUE(std::equal(b.begin() + latency, b.end(), a.begin()))
                << "the same samples " << shift << " later, input " << input;
        }
    }
}

TEST(BenchModelConverter, SixteenAndTwentyFourBitRecordingsAgreeWithinOneDigit) {
    BenchSetup setup = inAe({.lowPassOrder = 1, .lowPassHz = 5000.0});
    const std::vector<float> out = randomSignal(20000.0, 4800, 2);
    setup.converter.bits = 16;
    const Recording coarse = simulate(setup, out);
    setup.converter.bits = 24;
    const Recording fine = simulate(setup, out);
    std::size_t fractional = 0;
    for (std::size_t t = 0; t < out.size(); ++t) {
        ASSERT_EQ(coarse.in2[t], std::round(coarse.in2[t])) << "16 bit: whole digits";
        // 24-bit values are multiples of 1/256 digit.
        ASSERT_EQ(fine.in2[t] * 256.0f, std::round(fine.in2[t] * 256.0f)) << "24 bit: 1/256";
        // 16-bit rounding errs by up to 0.5 digit and 24-bit by up to 1/512, so the two agree
        // within their sum.
        ASSERT_LE(std::abs(coarse.in2[t] - fine.in2[t]), 0.5f + 1.0f / 512)
            << "both round the same value, at " << t;
        // Counts 24-bit samples that are not whole digits; more than half must be.
        fractional += fine.in2[t] != std::round(fine.in2[t]) ? 1 : 0;
    }
    EXPECT_GT(fractional, out.size() / 2) << "24 bit keeps the fractions of a digit";
}

TEST(BenchModelConverter, NoiseIsSeededAndAtTheSetLevel) {
    BenchSetup setup = inAe({});
    setup.converter.noiseFloorDbfs = -60.0;
    const std::vector<float> silence(24000, 0.0f);
    setup.converter.seed = 5;
    const Recording first = simulate(setup, silence);
    const Recording again = simulate(setup, silence);
    setup.converter.seed = 6;
    const Recording other = simulate(setup, silence);
    EXPECT_EQ(first.in1, again.in1) << "same seed, same recording";
    EXPECT_EQ(first.in2, again.in2) << "same seed, same recording";
    // Only input 1 is compared across seeds.
    EXPECT_NE(first.in1, other.in1) << "another seed, other noise";

    double power1 = 0.0, power2 = 0.0, cross = 0.0;
    for (std::size_t t = 0; t < silence.size(); ++t) {
        power1 += first.in1[t] * first.in1[t];
        power2 += first.in2[t] * first.in2[t];
        cross += first.in1[t] * first.in2[t];
    }
    const double n = static_cast<double>(silence.size());
    // RMS = 32767 x 10^(-60/20) = 32.8 digits; 24000 samples estimate it within 0.5 % (1 sigma).
    EXPECT_NEAR(std::sqrt(power1 / n), 32.767, 0.03 * 32.767) << "noise RMS re full-scale peak";
    EXPECT_NEAR(std::sqrt(power2 / n), 32.767, 0.03 * 32.767) << "noise RMS re full-scale peak";
    // Normalised cross-correlation of the inputs; with 24000 samples its standard deviation is
    // about 1 / sqrt(24000) = 0.0065.
    EXPECT_LT(std::abs(cross) / std::sqrt(power1 * power2), 0.05)
        << "the two inputs' noise is independent (1 sigma of the estimate is 0.0065)";
}

TEST(BenchModelConverter, ClipsAtFullScale) {
    // A gain of 4 is +12 dB, driving a full-scale sine well past the converter's range.
    BenchSetup setup = inAe({.gain = 4.0});
    setup.converter.noiseFloorDbfs = -40.0;
    const std::vector<float> out = sine(32767.0, 1000.0, 48000, 4800);
    for (const int bits : {16, 24}) {
        setup.converter.bits = bits;
        const Recording r = simulate(setup, out);
        const auto [low, high] = std::minmax_element(r.in2.begin(), r.in2.end());
        // Both resolutions clip to the 16-bit range, -32768 .. 32767.
        EXPECT_EQ(*low, -32768.0f) << bits << " bit: driven 12 dB beyond full scale";
        EXPECT_EQ(*high, 32767.0f) << bits << " bit: driven 12 dB beyond full scale";
    }
}

// --- Amplifier harmonics ------------------------------------------------------------------

TEST(BenchModelAmplifier, HarmonicsHaveTheSetLevelAtFullScale) {
    struct Case {
        const char* name;
        AdapterPosition position;
        int order;        // 2 .. 7
        double amplitude; // re full scale
        double expectedDb;
    };
    // A Chebyshev term h T_3 turns a cos(wt) into a^3 h cos(3wt) + (a + 3h(a^3 - a)) cos(wt).
    const double h = 0.01;
    const double half = 0.5;
    const Case cases[] = {
        {"k2 in AE", AdapterPosition::AE, 2, 1.0, -40.0},
        {"k3 in AE", AdapterPosition::AE, 3, 1.0, -40.0},
        {"k3 in AE at half scale distorts less", AdapterPosition::AE, 3, half,
         db(half * half * half * h / (half + 3 * h * (half * half * half - half)))},
        {"k3 through the driver", AdapterPosition::Acoustic, 3, 1.0, -40.0},
    };
    const int rate = 48000;
    const double fundamental = 1000.0;
    for (const Case& c : cases) {
        BenchSetup setup;
        setup.position = c.position;
        setup.load.kind = LoadKind::Driver;
        setup.amplifier.inAePath = true;
        // harmonicDb[0] is the second harmonic, so the order minus 2 indexes it.
        setup.amplifier.harmonicDb[static_cast<std::size_t>(c.order - 2)] = -40.0;
        setup.amplifier.gainDb = c.position == AdapterPosition::Acoustic ? 20.0 : 0.0;
        setup.microphone.preampGainDb = 20.0;
        setup.converter.inputFullScaleVolts = 4.0; // room for the harmonic above full scale
        const Recording r = simulate(setup, sine(32767.0 * c.amplitude, fundamental, rate, rate));
        const int device = deviceInput(setup);
        const std::vector<float>& x = r.input(device);
        // The last 4800 samples (0.1 s) hold whole periods of 1 kHz and its harmonics.
        const double measured = db(std::abs(phasor(x, c.order * fundamental, rate, 4800)) /
                                   std::abs(phasor(x, fundamental, rate, 4800)));
        // The linear path after the amplifier weighs the harmonic against the fundamental.
        const double path = db(std::abs(benchResponse(setup, 1, device, c.order * fundamental) /
                                        benchResponse(setup, 1, device, fundamental)));
        EXPECT_NEAR(measured, c.expectedDb + path, 0.1) << c.name;
    }
}

TEST(BenchModelAmplifier, EvenHarmonicsKeepSilenceSilent) {
    BenchSetup setup = inAe({});
    setup.amplifier.inAePath = true;
    // Every harmonic from 2 to 7 is switched on.
    setup.amplifier.harmonicDb = {-20.0, -30.0, -20.0, -30.0, -20.0, -30.0};
    const Recording r = simulate(setup, std::vector<float>(4800, 0.0f));
    EXPECT_TRUE(std::all_of(r.in2.begin(), r.in2.end(), [](float v) { return v == 0.0f; }))
        << "T_k(0) is taken off: no DC offset from an idle amplifier";
}

// --- Streaming ----------------------------------------------------------------------------

TEST(BenchModelStreaming, BlocksOfAnySizeGiveTheWholeRunsRecording) {
    BenchSetup setup;
    setup.position = AdapterPosition::Acoustic;
    setup.load.kind = LoadKind::Driver;
    setup.amplifier.gainDb = 10.0;
    // Order 4 and above at -200 dB, leaving only the second and third harmonics.
    setup.amplifier.harmonicDb = {-30.0, -40.0, -200.0, -200.0, -200.0, -200.0};
    setup.microphone.preampGainDb = 30.0;
    setup.converter.bits = 24;
    setup.converter.latencySamples = 100;
    setup.converter.noiseFloorDbfs = -80.0;
    // Longer than the FIR (32768 taps at 48 kHz), so every partition of it contributes.
    const std::vector<float> out = randomSignal(20000.0, 40000, 4);
    const Recording whole = simulate(setup, out);

    // Fixed block sizes and an irregular mix; each pattern repeats cyclically until the output is
    // used up.
    const std::vector<std::vector<std::size_t>> patterns = {
        {1}, {100}, {1024}, {4096}, {1, 700, 3, 1024, 5000, 31, 33, 2047, 9000}};
    // One simulator for all patterns; reset() before each pass must make its state equal to a
    // fresh one.
    BenchSimulator simulator(setup);
    for (const auto& pattern : patterns) {
        Recording streamed{std::vector<float>(out.size()), std::vector<float>(out.size())};
        Recording repeated = streamed;
        for (Recording* r : {&streamed, &repeated}) {
            simulator.reset();
            std::size_t start = 0;
            for (std::size_t i = 0; start < out.size(); ++i) {
                // The last block is cut to what remains of the output.
                const std::size_t count = std::min(pattern[i % pattern.size()], out.size() - start);
                // The same block feeds both outputs, as simulate() does.
                const std::span<const float> block(out.data() + start, count);
                simulator.processBlock(block, block, std::span(r->in1).subspan(start, count),
                                       std::span(r->in2).subspan(start, count));
                start += count;
            }
        }
        const std::string name = "blocks of " + std::to_string(pattern.front()) +
                                 (pattern.size() > 1 ? " and others" : "");
        EXPECT_EQ(streamed.in1, repeated.in1) << name << ": reset() restarts the same stream";
        EXPECT_EQ(streamed.in2, repeated.in2) << name << ": reset() restarts the same stream";
        for (int input = 1; input <= 2; ++input) {
            double worst = 0.0;
            for (std::size_t t = 0; t < out.size(); ++t) {
                worst = std::max(worst, std::abs(static_cast<double>(streamed.input(input)[t]) -
                                                 whole.input(input)[t]));
            }
            // Both convolve the same FIR to ~1e-9 digits; rounding to 1/256 digit can split.
            EXPECT_LE(worst, 1.0 / 256) << name << ", input " << input;
        }
    }
}

} // namespace
