#include "audio/SignalGenerator.h"

#include "audio/dsp/Filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace z5::audio {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::byte kUntouched{0x5A}; // fill pattern: bytes the generator must not write
constexpr float kUntouchedFloat = -7.0f;
constexpr std::uint64_t kSeed = 20240611;

// The engine's buffers for one signal, filled with a pattern the generator never writes.
struct Buffers {
    explicit Buffers(std::size_t bytes, std::size_t floats = 0)
        : who(bytes, kUntouched), asio1(floats, kUntouchedFloat), asio2(floats, kUntouchedFloat) {}
    PlayBuffers spans() { return {who, asio1, asio2}; }

    std::vector<std::byte> who;
    std::vector<float> asio1;
    std::vector<float> asio2;
};

// Channel 0 or 1 of the byte buffer as 16-bit values (the upper two bytes of a 24-bit sample).
std::vector<std::uint16_t> channelOf(const std::vector<std::byte>& who, std::size_t frameSize,
                                     int channel) {
    std::vector<std::uint16_t> out(who.size() / frameSize);
    const std::size_t lowByte = frameSize == 4 ? 2 * channel : 3 * channel + 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::size_t at = i * frameSize + lowByte;
        out[i] = static_cast<std::uint16_t>(std::to_integer<unsigned>(who[at]) |
                                            (std::to_integer<unsigned>(who[at + 1]) << 8));
    }
    return out;
}

std::vector<std::int16_t> signedOf(const std::vector<std::uint16_t>& v) {
    return {v.begin(), v.end()}; // two's complement, as the device reads it
}

std::vector<std::int16_t> floatsAsDigits(const std::vector<float>& v) {
    std::vector<std::int16_t> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        out[i] = static_cast<std::int16_t>(std::lround(v[i] * 32767.0f));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Periodic waveforms

TEST(SignalGeneratorWaveOut, SineEndsAtFirstZeroCrossingOfChannel1ThenSilence) {
    struct Case {
        std::uint32_t rate;
        float freq;
        std::uint8_t bits;
        bool toBytes;
    };
    const Case cases[] = {
        {48000, 1000.0f, 16, true}, // 0.5 s: the last 1.5 periods are the last 72 samples
        {48000, 1000.0f, 24, true},
        {44100, 440.0f, 16, false},
        {96000, 997.0f, 24, true}, // non-integer period
    };
    constexpr std::int16_t kAmpL = 20000;
    constexpr std::int16_t kAmpR = -9000;
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.freq << " Hz at " << tc.rate << " Hz, "
                                        << int(tc.bits) << " bit, bytes " << tc.toBytes);
        const std::size_t frames = tc.rate / 2;
        const std::size_t frameSize = tc.bits == 24 ? 6 : 4;
        const auto len = static_cast<std::uint32_t>(frames * frameSize);
        Buffers buf(tc.toBytes ? len : 0, tc.toBytes ? 0 : frames);
        SignalGenerator gen(kSeed);
        gen.by24bitWASAPI = tc.bits;
        gen.SetSampleRatePlay(tc.rate, 500);
        gen.setPlayBuffers(buf.spans());
        EXPECT_EQ(gen.WaveOut(0, tc.freq, kAmpL, kAmpR, tc.toBytes ? 1 : 0, len), 0);

        const auto left =
            tc.toBytes ? signedOf(channelOf(buf.who, frameSize, 0)) : floatsAsDigits(buf.asio1);
        const auto right =
            tc.toBytes ? signedOf(channelOf(buf.who, frameSize, 1)) : floatsAsDigits(buf.asio2);
        ASSERT_EQ(left.size(), frames);

        const double period = static_cast<float>(tc.rate / static_cast<double>(tc.freq));
        const auto sine = [&](std::size_t i, std::int16_t amp) {
            return static_cast<std::int16_t>(
                std::nearbyint(std::sin(static_cast<double>(i) / period * (2.0 * kPi)) * amp));
        };
        const auto crossing = [](std::int16_t prev, std::int16_t now) {
            return (prev < 0 && now >= 0) || (prev > 0 && now <= 0);
        };

        // The stop sample s: everything from s on is silent.
        std::size_t stop = frames;
        while (stop > 0 && left[stop - 1] == 0 && right[stop - 1] == 0) {
            --stop;
        }
        const double stopFrom = static_cast<double>(frames) - 1.5 * period;
        ASSERT_GE(static_cast<double>(stop), std::floor(stopFrom));
        ASSERT_LT(stop, frames);

        // Before s the plain sine, with no crossing inside the stop window: in whole digits in
        // the byte buffers, at full resolution in the float buffers of the callback host.
        const auto exact = [&](std::size_t i, std::int16_t amp) {
            return std::sin(static_cast<double>(i) / period * (2.0 * kPi)) * amp;
        };
        for (std::size_t i = 0; i < stop; ++i) {
            if (tc.toBytes) {
                ASSERT_EQ(left[i], sine(i, kAmpL)) << "sample " << i;
                ASSERT_EQ(right[i], sine(i, kAmpR)) << "sample " << i;
            } else {
                ASSERT_NEAR(buf.asio1[i] * 32767.0, exact(i, kAmpL), 0.002) << "sample " << i;
                ASSERT_NEAR(buf.asio2[i] * 32767.0, exact(i, kAmpR), 0.002) << "sample " << i;
            }
            if (i > 0 && static_cast<double>(i) >= stopFrom) {
                ASSERT_FALSE(crossing(left[i - 1], left[i])) << "earlier crossing at " << i;
            }
        }
        // At s channel 1 crosses (or touches) zero, rising or falling.
        EXPECT_NE(left[stop - 1], 0);
        EXPECT_TRUE(crossing(left[stop - 1], sine(stop, kAmpL)));
    }
}

TEST(SignalGeneratorWaveOut, SquareStartsWithNegativeHalfPeriod) {
    // 1 kHz at 48 kHz: period 48 samples; phase runs 0..48 before it restarts.
    constexpr std::size_t kFrames = 480;
    Buffers buf(kFrames * 4);
    SignalGenerator gen(kSeed);
    gen.SetSampleRatePlay(48000, 10);
    gen.setPlayBuffers(buf.spans());
    gen.WaveOut(1, 1000.0f, 1000, 2000, 1, kFrames * 4);
    const auto left = signedOf(channelOf(buf.who, 4, 0));
    const auto right = signedOf(channelOf(buf.who, 4, 1));
    for (std::size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(left[i], -1000) << i;
        EXPECT_EQ(right[i], -2000) << i;
    }
    for (std::size_t i = 24; i <= 48; ++i) {
        EXPECT_EQ(left[i], 1000) << i;
        EXPECT_EQ(right[i], 2000) << i;
    }
    EXPECT_EQ(left[49], -1000); // the next period starts negative again
}

TEST(SignalGeneratorWaveOut, WaveformsReachTheirPeaks) {
    // 100 Hz at 48 kHz: 480 samples per period; 0.1 s.
    struct Case {
        std::uint8_t wtype;
        std::int16_t maxL, minL, maxR, minR;
    };
    constexpr std::int16_t kAmpL = 12000;
    constexpr std::int16_t kAmpR = -6000;
    const Case cases[] = {
        {0, 12000, -12000, 6000, -6000}, // sine
        {1, 12000, -12000, 6000, -6000}, // square
        // Triangle from ampL on both channels, step round(4·12000/480) = 100 digits: it rises
        // at phases 0..120 (121 steps, one beyond ampL), falls over 240, rises over 119.
        {2, 12100, -11900, 12100, -11900},
        {3, 12000, 0, 0, -6000}, // falling ramp: ampL at phase 0 down to 0
        {4, 12000, 0, 0, -6000}, // rising ramp: 0 up to ampL at phase 480
    };
    constexpr std::size_t kFrames = 4800;
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << "wave type " << int(tc.wtype));
        Buffers buf(kFrames * 4);
        SignalGenerator gen(kSeed);
        gen.SetSampleRatePlay(48000, 100);
        gen.setPlayBuffers(buf.spans());
        gen.WaveOut(tc.wtype, 100.0f, kAmpL, kAmpR, 1, kFrames * 4);
        const auto left = signedOf(channelOf(buf.who, 4, 0));
        const auto right = signedOf(channelOf(buf.who, 4, 1));
        EXPECT_EQ(*std::max_element(left.begin(), left.end()), tc.maxL);
        EXPECT_EQ(*std::min_element(left.begin(), left.end()), tc.minL);
        EXPECT_EQ(*std::max_element(right.begin(), right.end()), tc.maxR);
        EXPECT_EQ(*std::min_element(right.begin(), right.end()), tc.minR);
    }
}

TEST(SignalGeneratorWaveOut, NoFrequencyWritesNothing) {
    for (const float freq : {0.0f, -1000.0f}) {
        SCOPED_TRACE(freq);
        Buffers buf(4800, 1200);
        SignalGenerator gen(kSeed);
        gen.setPlayBuffers(buf.spans());
        EXPECT_EQ(gen.WaveOut(0, freq, 10000, 10000, 1, 4800), 0);
        EXPECT_EQ(gen.WaveOut(0, freq, 10000, 10000, 0, 4800), 0);
        EXPECT_EQ(buf.who, std::vector<std::byte>(4800, kUntouched));
        EXPECT_EQ(buf.asio1, std::vector<float>(1200, kUntouchedFloat));
        EXPECT_EQ(buf.asio2, std::vector<float>(1200, kUntouchedFloat));
    }
}

TEST(SignalGeneratorWaveOut, FrameLayouts) {
    // First square sample: (-ampL, -ampR) = (-0x1234, 2); -0x1234 is 0xEDCC in 16 bits.
    constexpr std::int16_t kAmpL = 0x1234;
    constexpr std::int16_t kAmpR = -2;
    struct Case {
        std::uint8_t bits;
        std::vector<std::uint8_t> firstFrame;
    };
    const Case cases[] = {
        {16, {0xCC, 0xED, 0x02, 0x00}},
        {24, {0x00, 0xCC, 0xED, 0x00, 0x02, 0x00}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(int(tc.bits));
        Buffers buf(600);
        SignalGenerator gen(kSeed);
        gen.by24bitWASAPI = tc.bits;
        gen.setPlayBuffers(buf.spans());
        gen.WaveOut(1, 1000.0f, kAmpL, kAmpR, 1, 600);
        for (std::size_t k = 0; k < tc.firstFrame.size(); ++k) {
            EXPECT_EQ(std::to_integer<unsigned>(buf.who[k]), tc.firstFrame[k]) << "byte " << k;
        }
    }
    // Float path: digits / 32767.
    Buffers buf(0, 100);
    SignalGenerator gen(kSeed);
    gen.setPlayBuffers(buf.spans());
    gen.WaveOut(1, 1000.0f, kAmpL, kAmpR, 0, 400);
    EXPECT_EQ(buf.asio1[0], -4660.0f / 32767.0f);
    EXPECT_EQ(buf.asio2[0], 2.0f / 32767.0f);
}

TEST(SignalGeneratorWaveOut, WritesNoFurtherThanTheBuffer) {
    // len promises more than the buffers hold: the writes stop at their ends.
    Buffers buf(402, 10);
    SignalGenerator gen(kSeed);
    gen.setPlayBuffers(buf.spans());
    gen.WaveOut(0, 1000.0f, 10000, 10000, 1, 4000);
    gen.WaveOut(0, 1000.0f, 10000, 10000, 0, 4000);
    EXPECT_NE(buf.who[401], kUntouched); // written up to the last byte, not beyond
    EXPECT_NE(buf.asio1[9], kUntouchedFloat);
}

TEST(SignalGeneratorDuration, LowestFrequencyWithFivePeriods) {
    struct Case {
        std::uint32_t ms;
        std::uint32_t hz;
    };
    const Case cases[] = {{50, 100}, {3, 1666}, {5000, 1}, {6000, 0}, {0, 0}};
    for (const auto& tc : cases) {
        EXPECT_EQ(SignalGenerator::GetPlay_Dauerms_toFrequency(tc.ms), tc.hz) << tc.ms << " ms";
    }
    SignalGenerator gen(kSeed);
    gen.SetSampleRatePlay(96000, 250);
    EXPECT_EQ(gen.PlayRate, 96000u);
    EXPECT_EQ(gen.PlayDauer_ms, 250);
    EXPECT_EQ(gen.PlayDauer_hns, 2500000);
}

// ---------------------------------------------------------------------------------------------
// Noise memory

TEST(SignalGeneratorPink, FilterBankPerRate) {
    struct Case {
        std::uint32_t rate;
        std::size_t count;
    };
    const Case cases[] = {{44100, 7}, {48000, 7}, {96000, 7}, {192000, 8}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.rate);
        const auto bank = SignalGenerator::pinkFilterBank(tc.rate);
        ASSERT_EQ(bank.count, tc.count);
        // Highest corner just below rate/2π, each next one two octaves lower, the lowest above
        // 1 Hz; gains from 10^(-6·(count-1)/20) at the highest corner up to 1 at the lowest.
        const double rate = tc.rate;
        const double firstCorner = rate / (2.0 * kPi) - 1.0;
        for (std::size_t j = 0; j < bank.count; ++j) {
            const double corner = firstCorner / std::pow(4.0, static_cast<double>(j));
            EXPECT_NEAR(bank.coef[j], 2.0 * kPi * corner / rate, 1e-12) << j;
            EXPECT_GT(corner, 1.0);
            const double db = -6.0 * static_cast<double>(tc.count - 1 - j);
            EXPECT_NEAR(bank.gain[j], std::pow(10.0, db / 20.0), 1e-12) << j;
        }
        EXPECT_LE(firstCorner / std::pow(4.0, static_cast<double>(bank.count)), 1.0);
    }
    const auto bank = SignalGenerator::pinkFilterBank(44100);
    EXPECT_NEAR(bank.gain[0], std::pow(10.0, -36.0 / 20.0), 1e-12);
    EXPECT_EQ(bank.gain[6], 1.0);
}

// Recursive radix-2 transform; n a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    if (n == 1) {
        return;
    }
    std::vector<std::complex<double>> even(n / 2);
    std::vector<std::complex<double>> odd(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) {
        even[i] = a[2 * i];
        odd[i] = a[2 * i + 1];
    }
    fft(even);
    fft(odd);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const auto t =
            std::polar(1.0, -2.0 * kPi * static_cast<double>(k) / static_cast<double>(n)) * odd[k];
        a[k] = even[k] + t;
        a[k + n / 2] = even[k] - t;
    }
}

// Mean power per bin of x's spectrum between lo and hi Hz; x of a power-of-two length.
double bandDensity(const std::vector<std::complex<double>>& spectrum, double rate, double lo,
                   double hi) {
    const double binHz = rate / static_cast<double>(spectrum.size());
    const auto first = static_cast<std::size_t>(std::ceil(lo / binHz));
    const auto last = static_cast<std::size_t>(std::floor(hi / binHz));
    double power = 0.0;
    for (std::size_t k = first; k < last; ++k) {
        power += std::norm(spectrum[k]);
    }
    return power / static_cast<double>(last - first);
}

TEST(SignalGeneratorPink, ZeroMeanAndExactlyThreeDecibelsPerOctaveUpToTwentyKilohertz) {
    for (const std::uint32_t rate : {44100u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        constexpr std::size_t kN = 1 << 19; // 0.084 Hz bins at 44.1 kHz
        SignalGenerator gen(kSeed);
        gen.noise_memory_init(0, rate);
        const auto outx = gen.outx();
        double mean = 0.0, power = 0.0;
        for (const float v : outx) {
            mean += v;
            power += static_cast<double>(v) * v;
        }
        mean /= static_cast<double>(outx.size());
        const double rms = std::sqrt(power / static_cast<double>(outx.size()));
        EXPECT_LT(std::abs(mean), 0.02 * rms) << "no offset";

        std::vector<std::complex<double>> spectrum(kN);
        for (std::size_t i = 0; i < kN; ++i) {
            spectrum[i] = outx[i];
        }
        fft(spectrum);
        // Pink: the density times f is the same in every octave. The mean power of b bins of
        // one record scatters by 4.3/sqrt(b) dB (0.28 dB for the 238 bins of 20..40 Hz at
        // 44.1 kHz); the tolerance is three times that of the difference to the reference.
        const double binHz = rate / static_cast<double>(kN);
        const auto octaveLevel = [&](double lo) {
            return 10 * std::log10(bandDensity(spectrum, rate, lo, 2 * lo) * 1.5 * lo);
        };
        const auto scatterSquared = [&](double lo) { return 4.34 * 4.34 * binHz / lo; };
        const double reference = octaveLevel(640);
        for (double lo = 20; lo < 20000; lo *= 2) {
            const double tolerance = 3 * std::sqrt(scatterSquared(lo) + scatterSquared(640));
            EXPECT_NEAR(octaveLevel(lo), reference, tolerance) << lo << " Hz";
        }
        // The level is the first-order bank's at 1 kHz: its density there is
        // (1/12)·|sum gain_j a_j / (1 - (1 - a_j) e^-jw)|² for white noise of variance 1/12.
        const PinkFilterBank bank = SignalGenerator::pinkFilterBank(rate);
        const std::complex<double> z = std::polar(1.0, -2 * kPi * 1000.0 / rate);
        std::complex<double> h = 0;
        for (std::size_t j = 0; j < bank.count; ++j) {
            h += bank.gain[j] * bank.coef[j] / (1.0 - (1.0 - bank.coef[j]) * z);
        }
        // Density per bin of an N-point transform: N · variance density; over 707..1414 Hz the
        // pink density averages to its value at 1 kHz within 0.1 dB.
        const double expected = static_cast<double>(kN) * std::norm(h) / 12.0;
        const double measured = bandDensity(spectrum, rate, 707, 1414);
        EXPECT_NEAR(10 * std::log10(measured / expected), 0.0, 0.3) << "level at 1 kHz";
    }
}

TEST(SignalGeneratorNoiseMemory, FadeInAndLinearFadeOutOfZeroMeanNoise) {
    // 44.1 kHz, fade 2500: fade-in over samples 0..2500, fade-out over the last 2500·4 samples.
    constexpr std::uint32_t kAmpA = 3000; // channel 2
    constexpr std::uint32_t kAmpB = 1500; // channel 1
    constexpr std::size_t kFrames = 30000;
    constexpr std::int64_t kLast = kFrames - 1;
    Buffers buf(kFrames * 4);
    SignalGenerator gen(kSeed);
    gen.setPlayBuffers(buf.spans());
    gen.noise_memory(kAmpA, kAmpB, 44100, kFrames * 4, 2500);

    const auto outx = gen.outx();
    // The played part of the memory is made zero-mean.
    double mean = 0;
    for (std::int64_t i = 0; i < kLast; ++i) {
        mean += outx[i];
    }
    mean /= static_cast<double>(kLast);
    const auto ch1 = signedOf(channelOf(buf.who, 4, 0));
    const auto ch2 = signedOf(channelOf(buf.who, 4, 1));
    struct Channel {
        std::uint32_t amp;
        const std::vector<std::int16_t>& values;
    };
    for (const Channel& c : {Channel{kAmpA, ch2}, Channel{kAmpB, ch1}}) {
        SCOPED_TRACE(c.amp);
        const std::uint32_t amp = c.amp;
        const auto& v = c.values;
        const auto raw = [&](std::int64_t i) { return std::nearbyint(amp * (outx[i] - mean)); };
        for (std::int64_t i = 0; i <= 2500; ++i) {
            ASSERT_EQ(v[i], std::nearbyint(raw(i) * double(i) / 2500.0)) << i;
        }
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[2500], raw(2500));
        double sum = 0;
        for (std::int64_t i = 2501; i < kLast - 10000; ++i) {
            ASSERT_EQ(v[i], raw(i)) << i;
            sum += v[i];
        }
        EXPECT_LT(std::abs(sum / (kLast - 12501)), 0.05 * amp) << "no offset";
        // A straight line from the value 2500 samples before the end down to 0.
        const double ref = raw(kLast - 2500);
        for (std::int64_t i = kLast - 10000; i < kLast; ++i) {
            ASSERT_EQ(v[i], std::nearbyint(double(kLast - i) / 10000.0 * ref)) << i;
        }
        EXPECT_EQ(v[kLast - 10000], raw(kLast - 2500));
    }
    // The last frame stays as it was.
    for (std::size_t k = kLast * 4; k < kFrames * 4; ++k) {
        EXPECT_EQ(buf.who[k], kUntouched);
    }
}

TEST(SignalGeneratorNoiseMemory, WhiteNoiseIsCentredOnBothPaths) {
    // White memory, no regeneration (rate 0: no fade-out), fade 1: samples 0 and 1 fade in.
    constexpr std::size_t kFrames = 5000;
    Buffers buf(0, kFrames);
    SignalGenerator gen(kSeed);
    gen.devicePath = z5::audio::DevicePath::CallbackHost;
    gen.setPlayBuffers(buf.spans());
    gen.noise_memory_init(1, 48000);
    gen.noise_memory(60000, 30000, 0, kFrames * 4, 1);

    const auto outx = gen.outx();
    double mean = 0;
    for (std::size_t i = 0; i < kFrames - 1; ++i) {
        ASSERT_GE(outx[i], -0.5f);
        ASSERT_LT(outx[i], 0.5f);
        mean += outx[i];
    }
    mean /= static_cast<double>(kFrames - 1);
    EXPECT_EQ(buf.asio1[0], 0.0f);
    double sum = 0;
    for (std::size_t i = 1; i < kFrames - 1; ++i) {
        const auto digits = [&](double amp) {
            return static_cast<float>(std::nearbyint(amp * (outx[i] - mean))) / 32767.0f;
        };
        ASSERT_EQ(buf.asio1[i], digits(30000.0)) << i;
        ASSERT_EQ(buf.asio2[i], digits(60000.0)) << i;
        ASSERT_LT(std::abs(buf.asio2[i]), 1.0f) << "+-30000 digits at most";
        sum += buf.asio2[i];
    }
    EXPECT_LT(std::abs(sum / kFrames), 0.001);
    EXPECT_EQ(buf.asio1[kFrames - 1], kUntouchedFloat);
}

TEST(SignalGeneratorNoiseMemory, TooLongIsRefusedAndWritesNothing) {
    std::vector<std::string> errors;
    SignalGenerator gen(kSeed, [&](const std::string& text) { errors.push_back(text); });
    gen.noise_memory_init(1, 48000);
    // 576001 frames fit (the last one is left out), one more does not.
    constexpr std::size_t kFit = SignalGenerator::kNoiseMemorySize;
    Buffers buf((kFit + 1) * 4);
    gen.setPlayBuffers(buf.spans());
    gen.noise_memory(1000, 1000, 48000, (kFit + 1) * 4, 100);
    ASSERT_EQ(errors, std::vector<std::string>{"noise memory frame error: size to big"});
    EXPECT_EQ(buf.who, std::vector<std::byte>((kFit + 1) * 4, kUntouched));

    gen.noise_memory(1000, 1000, 0, kFit * 4, 100);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_NE(buf.who[(kFit - 2) * 4 + 3], kUntouched);
}

TEST(SignalGeneratorNoiseMemory, SameSeedSameNoise) {
    SignalGenerator a(kSeed);
    SignalGenerator b(kSeed);
    SignalGenerator other(kSeed + 1);
    a.noise_memory_init(0, 48000);
    b.noise_memory_init(0, 48000);
    other.noise_memory_init(0, 48000);
    EXPECT_TRUE(std::equal(a.outx().begin(), a.outx().end(), b.outx().begin()));
    EXPECT_FALSE(std::equal(a.outx().begin(), a.outx().end(), other.outx().begin()));
}

// ---------------------------------------------------------------------------------------------
// Filtered noise

// Integer noise that the test can reproduce without the generator.
class CountingRandom final : public RandomSource {
public:
    double uniform() override { return 0.5; }
    std::uint32_t below(std::uint32_t n) override {
        return static_cast<std::uint32_t>((m_count++ * 2654435761u) % n);
    }
    static std::uint32_t nth(std::uint64_t i, std::uint32_t n) {
        return static_cast<std::uint32_t>((i * 2654435761u) % n);
    }

private:
    std::uint64_t m_count = 0;
};

struct DspBuffers {
    DspBuffers() : real(1048577, 0.0f), imag(1048577, 0.0f) {}
    FilterBuffers spans() { return {real, imag}; }
    std::vector<float> real;
    std::vector<float> imag;
};

TEST(SignalGeneratorNoise, FramesFilterAndChannels) {
    constexpr std::uint32_t kAmp = 4000;
    TFilterMMIO lowPass2500; // what noise_memory2 asks for with fo = 0
    lowPass2500.tp = true;
    lowPass2500.fo = 2500.0f;
    lowPass2500.IIRCount_fo = 1;
    TFilterMMIO highPass;
    highPass.hp = true;
    highPass.fu = 1000.0f;
    highPass.IIRCount_fum = 2;
    const TFilterMMIO unfiltered;

    struct Case {
        std::uint32_t rate;
        std::uint8_t bits;
        std::size_t lenFrames;
        std::size_t frames; // expected signal frames
        const TFilterMMIO* filter;
        bool viaNoiseMemory2;
        bool left, right;
    };
    const Case cases[] = {
        {48000, 16, 70000, 65536, &lowPass2500, true, true, true},
        {96000, 24, 140000, 131072, &lowPass2500, true, true, true},
        {44100, 16, 1000, 1000, &highPass, false, true, false},
        {44100, 24, 3000, 3000, &unfiltered, false, false, true},
    };
    DspBuffers dsp;
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.rate << " Hz, " << int(tc.bits) << " bit, "
                                        << tc.lenFrames << " frames");
        const std::size_t frameSize = tc.bits == 24 ? 6 : 4;
        const std::size_t len = tc.lenFrames * frameSize;
        Buffers buf(len);
        SignalGenerator gen(std::make_unique<CountingRandom>(), {});
        gen.by24bitWASAPI = tc.bits;
        gen.SetSampleRatePlay(tc.rate, 50);
        gen.setFilterBuffers(dsp.spans());
        if (tc.viaNoiseMemory2) {
            gen.noise_memory2(0, kAmp, buf.who, len);
        } else {
            gen.setPlayBuffers(buf.spans());
            gen.Noise(*tc.filter, kAmp, tc.left, tc.right, len);
        }

        // Reference: the same integers through the same filter, rounded to digits.
        std::vector<float> x(tc.frames);
        std::vector<float> y(tc.frames);
        for (std::size_t i = 0; i < tc.frames; ++i) {
            x[i] = static_cast<float>(CountingRandom::nth(i, kAmp));
        }
        const auto rate = static_cast<float>(tc.rate);
        const TFilterMMIO& f = *tc.filter;
        if (f.tp) {
            dsp::IIR1Ord_Filter(f.IIRCount_fo,
                                dsp::CalcIIR1_TP_HP(f.fo, rate, f.IIRCount_fo, false), x, y,
                                tc.frames);
        } else if (f.hp) {
            dsp::IIR1Ord_Filter(f.IIRCount_fum,
                                dsp::CalcIIR1_TP_HP(f.fu, rate, f.IIRCount_fum, true), x, y,
                                tc.frames);
        } else {
            y = x;
        }

        const auto ch1 = signedOf(channelOf(buf.who, frameSize, 0));
        const auto ch2 = signedOf(channelOf(buf.who, frameSize, 1));
        for (std::size_t i = 0; i < tc.frames; ++i) {
            const auto expected = static_cast<std::int16_t>(std::nearbyint(y[i]));
            ASSERT_EQ(ch1[i], tc.left ? expected : 0) << i;
            ASSERT_EQ(ch2[i], tc.right ? expected : 0) << i;
        }
        for (std::size_t k = tc.frames * frameSize; k < len; ++k) {
            ASSERT_EQ(buf.who[k], kUntouched) << "byte " << k;
        }
    }
}

TEST(SignalGeneratorNoise, SameSeedSameNoise) {
    DspBuffers dsp;
    std::vector<std::vector<std::byte>> outputs;
    for (const std::uint64_t seed : {kSeed, kSeed, kSeed + 1}) {
        SignalGenerator gen(seed);
        gen.setFilterBuffers(dsp.spans());
        std::vector<std::byte> who(4000 * 4);
        gen.noise_memory2(1000, 8000, who, who.size());
        outputs.push_back(std::move(who));
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_NE(outputs[0], outputs[2]);
}

} // namespace
} // namespace z5::audio
