/*
 * Builds test signals from sums of sines, windows and transforms them the way the FFT measurement
 * does, and checks the harmonic analysis against the known distortion of those signals. The
 * helpers form a chain: sines makes the samples, spectrumOf turns them into a stored spectrum
 * curve, and analyse views that curve and runs analyseHarmonics with an optional expected tone.
 * The other tests check the result text, the percent/dB conversions, the level spectrum and its
 * window gains, and the peak-hold merge of successive curves.
 */
#include "procedures/ThdAnalysis.h"

#include "audio/dsp/DspBuffers.h"
#include "audio/dsp/Fft.h"
#include "core/Units.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

using namespace z5::procedures;
using z5::core::TDatentyp;

namespace {

constexpr double kRate = 48000.0;
// Window selectors as calc_fft_fenster, windowGains, levelSpectrum and spectrumLevelDb take them.
constexpr std::uint8_t kRectangle = 0;
constexpr std::uint8_t kHanning = 1;
constexpr std::uint8_t kHamming = 2;

// One partial of a test signal: frequency (Hz), peak amplitude (1.0 = full scale), phase.
struct Partial {
    double hz;
    double amplitude;
    double phase;
};

// A signal of n samples at `rate`, windowed and transformed as the FFT measurement does it
// (the project's windows and FFT, unscaled), stored as it stores its result: bins 1..n/2,
// x in Hz, y = 2|X|.
std::unique_ptr<TDatentyp> spectrumOf(const std::vector<double>& samples, std::uint8_t window,
                                      double rate = kRate) {
    // Static, so every call shares one buffer set and overwrites its first n real and imaginary
    // samples; the curve is built from them before returning, so earlier results are not
    // disturbed.
    static z5::audio::dsp::DspBuffers buffers;
    const std::size_t n = samples.size();
    auto re = buffers.DataReal();
    auto im = buffers.DataImag();
    for (std::size_t m = 0; m < n; ++m) {
        re[m] = static_cast<float>(samples[m]);
        im[m] = 0.0f;
    }
    // Multiplies the real samples in place by the chosen window, as the window-gain test below
    // relies on.
    buffers.calc_fft_fenster(window, n);
    EXPECT_TRUE(z5::audio::dsp::fft(re, im, n, true));
    auto s = TDatentyp::allocate(1);
    // Bin 0 (DC) is skipped. At n = 1024 and 48 kHz, bin 1 lies at 46.875 Hz and bin 512 at 24000
    // Hz. A sine of amplitude A gives y of about A·n·(window's coherent gain).
    for (std::size_t k = 1; k <= n / 2; ++k) {
        s->append(static_cast<float>(static_cast<double>(k) * rate / static_cast<double>(n)),
                  static_cast<float>(2.0 * std::hypot(re[k], im[k])));
    }
    return s;
}

// Sample m lies at time m/rate; every sample starts at dc and adds each partial.
std::vector<double> sines(std::size_t n, const std::vector<Partial>& partials, double dc = 0.0,
                          double rate = kRate) {
    std::vector<double> x(n, dc);
    for (std::size_t m = 0; m < n; ++m) {
        for (const Partial& p : partials) {
            x[m] +=
                p.amplitude *
                std::sin(2.0 * std::numbers::pi * p.hz * static_cast<double>(m) / rate + p.phase);
        }
    }
    return x;
}

// Fundamental at half scale with k2 = 1 % and k3 = 0.3 % of it.
std::vector<Partial> toneWithHarmonics(double f, double k2 = 0.01, double k3 = 0.003) {
    // For f = 1000 Hz: 1000 Hz at 0.5, 2000 Hz at 0.005 and 3000 Hz at 0.0015, each with its own
    // phase so that the lines do not line up.
    return {{f, 0.5, 0.3}, {2 * f, 0.5 * k2, 1.1}, {3 * f, 0.5 * k3, 2.0}};
}

// A tone of 0 lets analyseHarmonics take the largest peak as the fundamental.
ThdResult analyse(const TDatentyp& s, std::size_t n, double tone, double rate = kRate) {
    return analyseHarmonics(spectrumView(s, n, rate), tone);
}

} // namespace

TEST(ThdAnalysis, HarmonicsOfAToneOnAndOffBinCentre) {
    // THD of k2 = 1 %, k3 = 0.3 %: sqrt(1^2 + 0.3^2) % = 1.04403 %.
    const double trueThd = 100.0 * std::sqrt(0.01 * 0.01 + 0.003 * 0.003);
    struct Case {
        std::size_t n;
        double f;
        double tone;      // played frequency, 0 = none (the largest peak is the fundamental)
        double tolerance; // percent, absolute
    };
    // Bins per tone are f·n/rate: for example 187.5·1024/48000 = 4.0 and 492.1875·1024/48000 =
    // 10.5.
    const Case cases[] = {
        {1024, 1000.0, 1000.0, 0.001},
        {1024, 1003.7, 1003.7, 0.001},
        {4096, 1003.7, 1003.7, 0.001},
        {16384, 1003.7, 0.0, 0.001},
        {65536, 1000.0, 1000.0, 0.001},
        {65536, 1003.7, 0.0, 0.001},
        {8192, 997.1, 997.1, 0.001},
        // Few bins per tone: on a bin centre the Hann lines do not leak into each other, half
        // a bin off the fundamental's side lobes reach into the harmonics' bins (about
        // -50 dB at 5 bins), so the accuracy needs some 10 bins there.
        {1024, 187.5, 187.5, 0.001},      // 4.0 bins
        {1024, 234.375, 0.0, 0.001},      // 5.0 bins
        {2048, 292.96875, 0.0, 0.002},    // 12.5 bins
        {1024, 492.1875, 492.1875, 0.01}, // 10.5 bins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N=" << c.n << " f=" << c.f << " tone=" << c.tone);
        const auto s = spectrumOf(sines(c.n, toneWithHarmonics(c.f)), kHanning);
        const ThdResult r = analyse(*s, c.n, c.tone);
        ASSERT_EQ(r.status, ThdStatus::Ok);
        // The frequency must be within 0.02 of a bin: 0.9375 Hz at n = 1024, 0.0146 Hz at n =
        // 65536.
        EXPECT_NEAR(r.f0, c.f, 0.02 * kRate / static_cast<double>(c.n));
        EXPECT_NEAR(r.amplitude, 0.5, 0.5 * 1e-4);
        EXPECT_NEAR(100.0 * r.thd, trueThd, c.tolerance);
        ASSERT_TRUE(r.harmonic(2) && r.harmonic(3));
        EXPECT_NEAR(100.0 * *r.harmonic(2), 1.0, c.tolerance);
        EXPECT_NEAR(100.0 * *r.harmonic(3), 0.3, c.tolerance);
        // Harmonics 4 to 7 lie below Nyquist for every case here, so they must be reported, and
        // they must read zero.
        for (int k = 4; k <= 7; ++k) {
            ASSERT_TRUE(r.harmonic(k)) << "k" << k;
            EXPECT_NEAR(100.0 * *r.harmonic(k), 0.0, c.tolerance) << "k" << k;
        }
    }
}

TEST(ThdAnalysis, OnePercentIsMinusFortyDecibels) {
    EXPECT_NEAR(z5::core::percentToDb(1.0), 20.0 * std::log10(0.01), 1e-12);
    EXPECT_NEAR(z5::core::percentToDb(100.0), 0.0, 1e-12);
    // Zero and negative percentages have no logarithm and map to the -200 dB floor instead.
    EXPECT_EQ(z5::core::percentToDb(0.0), -200.0);
    EXPECT_EQ(z5::core::percentToDb(-3.0), -200.0);
    // The chart's dB view writes edited values back through the inverse.
    EXPECT_NEAR(z5::core::dbToPercent(-40.0), 1.0, 1e-12);
    // The floor maps back to exactly 0 %, so a zero survives a round trip through the dB view.
    EXPECT_EQ(z5::core::dbToPercent(-200.0), 0.0);
}

TEST(ThdAnalysis, TextListsTheHarmonicsInOrder) {
    ThdResult r;
    r.status = ThdStatus::Ok;
    r.f0 = 1000.2;
    r.amplitude = 0.5;
    r.thd = std::sqrt(0.01 * 0.01 + 0.003 * 0.003);
    // The entries are k2..k7 in order. A nullopt is printed as n/a, while 0.0 prints a value,
    // which in dB is the -200 floor.
    r.harmonics = {0.01, 0.003, 0.0, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        bool inDb;
        char separator;
        const char* text;
    };
    // f0 1000.2 appears as 1000, so f0 is printed without decimals. Percent and dB values have
    // four decimals, the separator replaces the point, and each harmonic ends in a space.
    const Case cases[] = {
        {false, '.',
         "THD=1.0440%, f0=1000Hz k2:1.0000% k3:0.3000% k4:0.0000% k5:n/a k6:n/a k7:n/a "},
        {false, ',',
         "THD=1,0440%, f0=1000Hz k2:1,0000% k3:0,3000% k4:0,0000% k5:n/a k6:n/a k7:n/a "},
        {true, '.',
         "THD=-39.6257dB, f0=1000Hz k2:-40.0000dB k3:-50.4576dB k4:-200.0000dB k5:n/a "
         "k6:n/a k7:n/a "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thdText(r, c.inDb, c.separator), c.text);
    }
    // Any status other than Ok prints only its message, whatever the dB flag.
    r.status = ThdStatus::NoSignal;
    EXPECT_EQ(thdText(r, false, '.'), "THD: No signal");
    r.status = ThdStatus::FftTooShort;
    EXPECT_EQ(thdText(r, true, '.'), "THD: FFT too short for this tone");
}

TEST(ThdAnalysis, FullScaleSineReadsZeroDecibelsWithEveryWindow) {
    // 1 kHz is bin-centred at 32 kHz and N = 4096 (bin 128), so no scalloping enters.
    constexpr double rate = 32000.0;
    constexpr std::size_t n = 4096;
    for (const std::uint8_t window : {kRectangle, kHanning, kHamming}) {
        SCOPED_TRACE(testing::Message() << "window " << int(window));
        const auto raw = spectrumOf(sines(n, {{1000.0, 1.0, 0.7}}, 0.0, rate), window, rate);
        auto level = TDatentyp::allocate(1);
        // Keeps bins with 10 Hz ≤ x < 12000 Hz, converted to dB re full scale. With 32000/4096 =
        // 7.8125 Hz per bin, bin 1 is below 10 Hz and bin 1536 is exactly 12 kHz, so bins 2..1535
        // remain: 1534 points.
        levelSpectrum(*raw, n, window, 10.0, 12000.0, *level);
        EXPECT_EQ(level->bEinheitIndex, kSpectrumUnitIndex);
        ASSERT_GT(level->eintraege, 0u);
        EXPECT_GE(level->xx[0], 10.0f);
        EXPECT_LT(level->xx[level->eintraege - 1], 12000.0f);
        EXPECT_EQ(level->eintraege, 12000u * n / 32000u - 2u) << "bins 2 (15.6 Hz) .. below 12 kHz";
        const auto peak = std::max_element(level->yy.begin(), level->yy.begin() + level->eintraege);
        // Within 0.1 dB of full scale for every window, so the window's coherent gain is divided
        // out.
        EXPECT_NEAR(*peak, 0.0, 0.1);
        EXPECT_FLOAT_EQ(level->xx[static_cast<std::size_t>(peak - level->yy.begin())], 1000.0f);
    }
    // Half scale is -6.02 dB; nothing at all is the floor, never -inf or NaN.
    EXPECT_NEAR(spectrumLevelDb(0.5 * 1024 * 0.5, 1024, kHanning), 20 * std::log10(0.5), 1e-5);
    EXPECT_EQ(spectrumLevelDb(0.0, 1024, kHanning), -200.0);
    EXPECT_EQ(spectrumLevelDb(std::nan(""), 1024, kRectangle), -200.0);
    // An FFT length of 0 also gives the floor rather than a division by zero.
    EXPECT_EQ(spectrumLevelDb(1.0, 0, kRectangle), -200.0);
}

TEST(ThdAnalysis, WindowGainsAreTheMeansOfTheWindowAndItsSquare) {
    // The means over one period of the project's own windows applied to a constant 1.
    static z5::audio::dsp::DspBuffers buffers;
    constexpr std::size_t n = 4096;
    for (const std::uint8_t window : {kRectangle, kHanning, kHamming}) {
        auto re = buffers.DataReal();
        // A constant 1 makes the windowed buffer equal to the window itself, so its sum and sum of
        // squares give the means.
        std::fill_n(re.begin(), n, 1.0f);
        buffers.calc_fft_fenster(window, n);
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += re[i];
            squares += double(re[i]) * re[i];
        }
        EXPECT_NEAR(windowGains(window).coherent, sum / n, 1e-6) << int(window);
        EXPECT_NEAR(windowGains(window).noise, squares / n, 1e-6) << int(window);
    }
}

TEST(ThdAnalysis, NoSignalIsNoSignal) {
    // A fixed seed keeps the noise repeatable. The engine is shared across cases, so each case
    // draws the values that follow the previous one.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 0.1);
    struct Case {
        const char* what;
        std::size_t n;
        double tone;
        double noise; // RMS, full scale
        double dc;
    };
    const Case cases[] = {
        {"noise", 1024, 0.0, 0.1, 0.0},
        {"noise", 65536, 0.0, 0.1, 0.0},
        {"noise, tone expected", 65536, 1000.0, 0.1, 0.0},
        {"faint noise", 4096, 0.0, 1e-5, 0.0},
        {"silence", 4096, 0.0, 0.0, 0.0},
        {"DC offset alone", 4096, 0.0, 0.0, 0.01},
        {"noise and DC", 4096, 0.0, 0.01, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x(c.n, c.dc);
        for (double& v : x) {
            // gauss has a deviation of 0.1, so dividing by 0.1 and multiplying by c.noise scales
            // it to c.noise RMS. A noise of 0 leaves exactly the DC value.
            v += c.noise * gauss(random) / 0.1;
        }
        const ThdResult r = analyse(*spectrumOf(x, kHanning), c.n, c.tone);
        EXPECT_EQ(r.status, ThdStatus::NoSignal);
        // Even without a signal the THD field stays a non-negative number.
        EXPECT_FALSE(std::isnan(r.thd));
        EXPECT_GE(r.thd, 0.0);
        EXPECT_EQ(thdText(r, false, '.'), "THD: No signal");
    }
}

TEST(ThdAnalysis, DcOffsetAndNoiseLeaveTheThdAlone) {
    const double trueThd = 100.0 * std::sqrt(0.01 * 0.01 + 0.003 * 0.003);
    std::mt19937 random(11);
    // One percent DC plus noise near -100 dB must neither be taken as the fundamental nor add to
    // the harmonics, with or without the expected tone.
    std::normal_distribution<double> gauss(0.0, 1e-5); // -100 dB re full scale
    for (const std::size_t n : {std::size_t{1024}, std::size_t{65536}}) {
        for (const double tone : {0.0, 1003.7}) {
            SCOPED_TRACE(testing::Message() << "N=" << n << " tone=" << tone);
            auto x = sines(n, toneWithHarmonics(1003.7), 0.01); // 1 % of full scale as DC
            for (double& v : x) {
                v += gauss(random);
            }
            const ThdResult r = analyse(*spectrumOf(x, kHanning), n, tone);
            ASSERT_EQ(r.status, ThdStatus::Ok);
            EXPECT_NEAR(r.f0, 1003.7, 0.05 * kRate / static_cast<double>(n));
            EXPECT_NEAR(100.0 * r.thd, trueThd, 0.001);
        }
    }
}

TEST(ThdAnalysis, ToneUnderFourBinsIsTooShortForTheFft) {
    // 20 Hz at N = 1024 and 48 kHz is 0.43 bins; 180 Hz is 3.84 bins.
    for (const double f : {20.0, 180.0}) {
        const auto s = spectrumOf(sines(1024, toneWithHarmonics(f)), kHanning);
        const ThdResult r = analyse(*s, 1024, f);
        EXPECT_EQ(r.status, ThdStatus::FftTooShort) << f;
        EXPECT_EQ(thdText(r, false, '.'), "THD: FFT too short for this tone");
    }
    // The same tone with a long enough FFT (N = 65536: 27 bins) is measured.
    const auto s = spectrumOf(sines(65536, toneWithHarmonics(20.0)), kHanning);
    const ThdResult r = analyse(*s, 65536, 20.0);
    ASSERT_EQ(r.status, ThdStatus::Ok);
    EXPECT_NEAR(100.0 * r.thd, 100.0 * std::sqrt(0.01 * 0.01 + 0.003 * 0.003), 0.001);
}

TEST(ThdAnalysis, HarmonicsAboveNyquistAreLeftOutNotReadFromTheirAlias) {
    // 5 kHz at 48 kHz: k5 (25 kHz) folds back to 23 kHz; k4 (20 kHz) is still below 24 kHz less
    // 3 bins. A 2 % fifth harmonic in the signal must not show up anywhere.
    constexpr std::size_t n = 8192;
    auto partials = toneWithHarmonics(5000.0);
    // The 2 % fifth harmonic aliases to 23 kHz. The THD check below stays at sqrt(1² + 0.3²) %,
    // which shows that nothing there was counted.
    partials.push_back({25000.0, 0.5 * 0.02, 0.4});
    const ThdResult r = analyse(*spectrumOf(sines(n, partials), kHanning), n, 5000.0);
    ASSERT_EQ(r.status, ThdStatus::Ok);
    EXPECT_TRUE(r.harmonic(4));
    for (int k = 5; k <= 7; ++k) {
        EXPECT_FALSE(r.harmonic(k)) << "k" << k;
    }
    EXPECT_NEAR(100.0 * r.thd, 100.0 * std::sqrt(0.01 * 0.01 + 0.003 * 0.003), 0.001);
    const std::string text = thdText(r, false, '.');
    EXPECT_NE(text.find("k4:0.0"), std::string::npos) << text;
    EXPECT_NE(text.find("k5:n/a k6:n/a k7:n/a "), std::string::npos) << text;
    // The third harmonic of 7.995 kHz lies 2.6 bins under Nyquist: left out too.
    const ThdResult edge =
        analyse(*spectrumOf(sines(n, toneWithHarmonics(7995.0)), kHanning), n, 7995.0);
    ASSERT_EQ(edge.status, ThdStatus::Ok);
    EXPECT_TRUE(edge.harmonic(2));
    EXPECT_FALSE(edge.harmonic(3));
    EXPECT_NEAR(100.0 * edge.thd, 1.0, 0.001);
}

TEST(ThdAnalysis, PeakHoldKeepsTheMaximumAndStartsAfreshOnAnotherGrid) {
    const auto curve = [](std::vector<float> x, std::vector<float> y) {
        auto c = TDatentyp::allocate(kSpectrumUnitIndex);
        for (std::size_t i = 0; i < x.size(); ++i) {
            c->append(x[i], y[i]);
        }
        return c;
    };
    // The unit index of 1 shows that a reset merge also sets the spectrum unit.
    auto peak = curve({5, 6}, {50, 60}); // whatever the channel held before
    peak->bEinheitIndex = 1;
    // With holdsPeak false the new curve is copied outright, giving three points.
    mergePeakHold(*curve({10, 20, 30}, {-40, -50, -60}), *peak, false);
    ASSERT_EQ(peak->eintraege, 3u);
    EXPECT_EQ(peak->bEinheitIndex, kSpectrumUnitIndex);
    struct Case {
        const char* what;
        std::vector<float> x;
        std::vector<float> y;
        bool holdsPeak;
        std::vector<float> expectedY;
    };
    // The cases run in order on the same peak curve, each starting from the state the previous one
    // left. A different count or x grid resets the curve to the new one even when holdsPeak is
    // true. On the same grid each point keeps the larger y.
    const Case cases[] = {
        {"lower everywhere: kept", {10, 20, 30}, {-80, -90, -70}, true, {-40, -50, -60}},
        {"higher in one point", {10, 20, 30}, {-80, -10, -70}, true, {-40, -10, -60}},
        {"not a peak curve: reset", {10, 20, 30}, {-80, -90, -70}, false, {-80, -90, -70}},
        {"another count: reset", {10, 20}, {-95, -96}, true, {-95, -96}},
        {"another grid: reset", {11, 22}, {-97, -98}, true, {-97, -98}},
        {"same grid again", {11, 22}, {-99, -91}, true, {-97, -91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mergePeakHold(*curve(c.x, c.y), *peak, c.holdsPeak);
        ASSERT_EQ(peak->eintraege, c.x.size());
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_EQ(peak->xx[i], c.x[i]);
            EXPECT_EQ(peak->yy[i], c.expectedY[i]);
        }
    }
    // Clearing keeps the grid and sets every y to -1000, so the next merge on that grid takes the
    // new values.
    clearPeakHold(*peak);
    ASSERT_EQ(peak->eintraege, 2u);
    EXPECT_EQ(peak->yy[0], -1000.0f);
    EXPECT_EQ(peak->yy[1], -1000.0f);
    mergePeakHold(*curve({11, 22}, {-120, -130}), *peak, true);
    EXPECT_EQ(peak->yy[0], -120.0f);
    EXPECT_EQ(peak->yy[1], -130.0f);
}
