/*
 * Tests the maximum-length sequence for orders 12 to 16. It checks the sequence's period and
 * plus-minus-one values, its two-valued circular autocorrelation, and the recovery of FIR filters
 * from one steady-state period through impulseResponse. steadyPeriod computes the output of the
 * periodically repeated sequence through an FIR, taking the period in which the filter memory
 * holds only sequence values. The last test checks that the MLS result agrees with a log-sweep
 * deconvolution of the same FIR in magnitude.
 */
#include "audio/dsp/MaximumLengthSequence.h"

#include "audio/dsp/ImpulseDeconvolution.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <gtest/gtest.h>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

using z5::audio::dsp::deconvolveSweep;
using z5::audio::dsp::LogSweep;
using z5::audio::dsp::LogSweepParameters;
using z5::audio::dsp::MaximumLengthSequence;

// Two periods of the sequence through an FIR (zero state before the first value); the second
// period is the steady state.
std::vector<double> steadyPeriod(const MaximumLengthSequence& mls, const std::vector<double>& fir) {
    const std::size_t n = mls.length();
    std::vector<double> period(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < fir.size(); ++i) {
            // Adding n keeps the unsigned index from going below zero while the FIR is no longer
            // than a period. The modulo wraps it into the sequence, which is what makes this the
            // periodic steady state.
            const std::size_t played = n + k - i; // index into the periodic sequence, >= 0
            period[k] += fir[i] * mls.values()[played % n];
        }
    }
    return period;
}

TEST(MaximumLengthSequence, HasTheFullPeriodOfPlusMinusOneValuesSummingToMinusOne) {
    // Order 12 gives 4095 values; order 16 gives 65535.
    for (int order = 12; order <= 16; ++order) {
        const MaximumLengthSequence mls(order);
        ASSERT_EQ(mls.length(), (std::size_t{1} << order) - 1) << order;
        double sum = 0.0;
        for (double v : mls.values()) {
            ASSERT_TRUE(v == 1.0 || v == -1.0);
            sum += v;
        }
        // 2^(n-1) ones and 2^(n-1) - 1 zeros in a maximal-length register's period.
        EXPECT_EQ(sum, -1.0) << order;
    }
}

TEST(MaximumLengthSequence, CircularAutocorrelationIsLengthAtZeroAndMinusOneElsewhere) {
    const MaximumLengthSequence mls(12);
    const std::size_t n = mls.length();
    for (std::size_t lag = 0; lag < n; ++lag) {
        double r = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            r += mls.values()[k] * mls.values()[(k + lag) % n];
        }
        // Exact equality holds because sums of products of plus and minus one stay exact integers
        // in a double.
        ASSERT_EQ(r, lag == 0 ? static_cast<double>(n) : -1.0) << lag;
    }
}

TEST(MaximumLengthSequence, RecoversAnFirFromASteadyStatePeriod) {
    // [1, 0.5, -0.25] delayed by 7, and a longer decaying one.
    std::vector<double> shortFir(10, 0.0);
    shortFir[7] = 1.0;
    shortFir[8] = 0.5;
    shortFir[9] = -0.25;
    // A 300-tap decaying cosine, much shorter than the 4095-value period of order 12, so its
    // response does not wrap onto itself.
    std::vector<double> longFir(300);
    for (std::size_t i = 0; i < longFir.size(); ++i) {
        longFir[i] =
            std::exp(-static_cast<double>(i) / 40.0) * std::cos(0.3 * static_cast<double>(i));
    }
    for (int order = 12; order <= 16; ++order) {
        const MaximumLengthSequence mls(order);
        for (const std::vector<double>* fir : {&shortFir, &longFir}) {
            const std::vector<double> h = mls.impulseResponse(steadyPeriod(mls, *fir));
            ASSERT_EQ(h.size(), mls.length());
            for (std::size_t j = 0; j < h.size(); ++j) {
                // Recovered values past the end of the FIR must be zero to within 1e-9.
                const double expected = j < fir->size() ? (*fir)[j] : 0.0;
                ASSERT_NEAR(h[j], expected, 1e-9) << order << " " << j;
            }
        }
    }
}

TEST(MaximumLengthSequence, RejectsOrdersAndPeriodsOutOfRange) {
    // Orders 11 and 17 lie just outside the accepted range of 12 to 16.
    EXPECT_THROW(MaximumLengthSequence{11}, std::invalid_argument);
    EXPECT_THROW(MaximumLengthSequence{17}, std::invalid_argument);
    const MaximumLengthSequence mls(12);
    // One value short of a full period.
    const std::vector<double> shortPeriod(mls.length() - 1, 0.0);
    EXPECT_THROW((void)mls.impulseResponse(shortPeriod), std::invalid_argument);
}

TEST(MaximumLengthSequence, AgreesWithTheSweepOnTheMagnitudeOfAnFir) {
    constexpr double fs = 48000.0;
    // A 2000-tap FIR: the impulse response of a resonance at 1 kHz (Q about 5) plus a direct
    // path, as a loudspeaker's might look.
    std::vector<double> fir(2000);
    for (std::size_t i = 0; i < fir.size(); ++i) {
        const double t = static_cast<double>(i) / fs;
        fir[i] = 0.02 * std::exp(-t / 0.0016) * std::sin(2.0 * std::numbers::pi * 1000.0 * t);
    }
    // A direct path of 0.5 at lag zero, added on top of the resonance.
    fir[0] += 0.5;
    const MaximumLengthSequence mls(16);
    const std::vector<double> fromMls = mls.impulseResponse(steadyPeriod(mls, fir));

    LogSweepParameters p;
    p.sampleRate = fs;
    p.startHz = 10.0;
    p.stopHz = fs / 2.0;
    p.seconds = 1.0;
    p.fadeInSeconds = 0.1;
    p.fadeOutSeconds = 0.0002;
    const LogSweep sweep(p);
    // 0.2 s of silence (9600 samples) is placed before the sweep, and the signal is extended by
    // the FIR length so the filter's tail is recorded after the sweep ends.
    const std::size_t latency = 9600;
    std::vector<double> played(latency, 0.0);
    played.insert(played.end(), sweep.samples().begin(), sweep.samples().end());
    played.resize(played.size() + fir.size(), 0.0);
    std::vector<double> recording(played.size(), 0.0);
    // Direct convolution of the whole played signal with the FIR, starting from zero state.
    for (std::size_t t = 0; t < played.size(); ++t) {
        for (std::size_t i = 0; i < fir.size() && i <= t; ++i) {
            recording[t] += fir[i] * played[t - i];
        }
    }
    // Only the linear part of the deconvolution result is compared.
    const std::vector<double> fromSweep = deconvolveSweep(sweep, recording).linear;

    // Evaluates the DTFT of h at one frequency by direct summation, returned in dB.
    const auto magnitudeDb = [&](const std::vector<double>& h, double hz) {
        std::complex<double> sum = 0.0;
        for (std::size_t t = 0; t < h.size(); ++t) {
            sum +=
                h[t] * std::polar(1.0, -2.0 * std::numbers::pi * hz / fs * static_cast<double>(t));
        }
        return 20.0 * std::log10(std::abs(sum));
    };
    // From 100 Hz to 10 kHz in steps of a factor of 1.2; the two methods must agree within 0.1 dB.
    for (double hz = 100.0; hz <= 10000.0; hz *= 1.2) {
        EXPECT_NEAR(magnitudeDb(fromSweep, hz), magnitudeDb(fromMls, hz), 0.1) << hz;
    }
}

} // namespace
