#include "audio/SignalGenerator.h"

#include "audio/dsp/ComplexFft.h"
#include "audio/dsp/Filters.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace z5::audio {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kDigitsFullScale = 32767.0f; // float buffers: ±1.0 = ±32767 digits
constexpr const char* kNoiseTooLong = "noise memory frame error: size to big";

// Rounding is half-to-even (the default rounding mode of nearbyint). The results are clamped to
// the 16-bit sample range: a wrapped value would turn a loud positive sample into a negative one.
std::int16_t roundToInt16(double v) {
    const double r = std::nearbyint(v);
    if (std::isnan(r)) {
        return 0;
    }
    if (r < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (r > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(r);
}

// -amp, where -(-32768) does not fit into 16 bits.
std::int16_t negate(std::int16_t amp) {
    return amp == std::numeric_limits<std::int16_t>::min()
               ? std::numeric_limits<std::int16_t>::max()
               : static_cast<std::int16_t>(-amp);
}

} // namespace

double MersenneRandomSource::uniform() {
    // The upper 53 bits fill the mantissa: exactly [0, 1), never 1.0.
    return static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
}

std::uint32_t MersenneRandomSource::below(std::uint32_t n) {
    if (n <= 1) {
        return 0;
    }
    // Equal buckets of the 64-bit range; the remainder at the top is drawn again (unbiased).
    const std::uint64_t bucket = std::numeric_limits<std::uint64_t>::max() / n;
    std::uint64_t r = 0;
    do {
        r = m_engine() / bucket;
    } while (r >= n);
    return static_cast<std::uint32_t>(r);
}

SignalGenerator::SignalGenerator(std::uint64_t seed, ErrorCallback onError)
    : SignalGenerator(std::make_unique<MersenneRandomSource>(seed), std::move(onError)) {}

SignalGenerator::SignalGenerator(std::unique_ptr<RandomSource> random, ErrorCallback onError)
    : m_random(std::move(random)), m_onError(std::move(onError)), m_outx(kNoiseMemorySize, 0.0f),
      m_noiseA(kNoiseMemorySize, 0), m_noiseB(kNoiseMemorySize, 0) {
    if (!m_random) {
        m_random = std::make_unique<MersenneRandomSource>(0);
    }
}

void SignalGenerator::SetSampleRatePlay(std::uint32_t rate, std::int64_t duration_ms) {
    PlayRate = rate;
    PlayDauer_ms = duration_ms;
    // Saturate instead of overflowing for absurd durations (above 29000 years).
    constexpr std::int64_t kHnsPerMs = 10000;
    constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max() / kHnsPerMs;
    PlayDauer_hns = std::clamp(duration_ms, -kMaxMs, kMaxMs) * kHnsPerMs;
}

std::uint32_t SignalGenerator::GetPlay_Dauerms_toFrequency(std::uint32_t ms) {
    // 0 ms holds no period at all; report 0 Hz instead of dividing by zero.
    if (ms == 0) {
        return 0;
    }
    return 5000u / ms;
}

std::size_t SignalGenerator::frameSize() const {
    return by24bitWASAPI <= 16 ? 4 : 6;
}

void SignalGenerator::SetWaveType(std::uint8_t wtype, std::int16_t ampL, std::int16_t ampR,
                                  std::int16_t& outL, std::int16_t& outR, std::int64_t n,
                                  std::int64_t& phase, float period) {
    // Guard: without a positive period (PlayRate 0) every formula below divides by zero.
    if (!(period > 0.0f)) {
        outL = 0;
        outR = 0;
        return;
    }
    const double p = period;
    const double ph = static_cast<double>(phase);
    DreieckSchritt = roundToInt16(ampL * 4.0 / p);

    switch (wtype) {
    case 0: { // sine
        const double x = static_cast<double>(n) / p * kTwoPi;
        outL = roundToInt16(std::sin(x) * ampL);
        outR = roundToInt16(std::sin(x) * ampR);
        break;
    }
    case 1: // square, negative half first
        if (ph < std::nearbyint(p * 0.5)) {
            outL = negate(ampL);
            outR = negate(ampR);
        } else {
            outL = ampL;
            outR = ampR;
        }
        if (ph >= p) {
            phase = -1;
        }
        break;
    case 2: // triangle from ampL on both channels
        if (ph >= p) {
            phase = -1;
        }
        if (phase < 0) {
            DreieckWert = 0;
            outL = 0;
            outR = 0;
        } else {
            // Rising in the first and last quarter, falling in between. The running value can
            // overshoot ampL by one step; clamped so it cannot wrap at full scale.
            const int step =
                (ph <= p / 4.0 || ph > 3.0 * p / 4.0) ? DreieckSchritt : -DreieckSchritt;
            DreieckWert = roundToInt16(static_cast<double>(DreieckWert) + step);
            outL = DreieckWert;
            outR = DreieckWert;
        }
        break;
    case 3: // falling ramp
        outL = roundToInt16(ampL * (p - ph) / p);
        outR = roundToInt16(ampR * (p - ph) / p);
        if (ph >= p) {
            phase = -1;
        }
        break;
    case 4: // rising ramp
        outL = roundToInt16(ampL * ph / p);
        outR = roundToInt16(ampR * ph / p);
        if (ph >= p) {
            phase = -1;
        }
        break;
    case 5: // pulse, DreieckWert = width in percent; outside the window the outputs stay
        if (ph <= DreieckWert * p / 100.0) {
            outL = negate(ampL);
            outR = negate(ampR);
        }
        if (ph >= p) {
            phase = -1;
        }
        break;
    default: // unknown wave type: outputs stay as they are
        break;
    }
}

void SignalGenerator::writeFrame(std::span<std::byte> bytes, std::uint64_t len, std::size_t frame,
                                 std::uint16_t ch1, std::uint16_t ch2) const {
    const auto lo = [](std::uint16_t v) { return static_cast<std::byte>(v & 0xFFu); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::byte>(v >> 8); };
    std::array<std::byte, 6> frameBytes{};
    std::size_t size = 0;
    if (frameSize() == 4) {
        frameBytes = {lo(ch1), hi(ch1), lo(ch2), hi(ch2)};
        size = 4;
    } else {
        // 24 bit: the 16-bit value in the upper two bytes, the lowest byte 0.
        frameBytes = {std::byte{0}, lo(ch1), hi(ch1), std::byte{0}, lo(ch2), hi(ch2)};
        size = 6;
    }
    // A len that is no multiple of the frame size ends inside the last frame: cut there and at
    // the end of the buffer rather than writing past either.
    const std::uint64_t end = std::min<std::uint64_t>(len, bytes.size());
    const std::uint64_t offset = static_cast<std::uint64_t>(frame) * size;
    for (std::size_t k = 0; k < size && offset + k < end; ++k) {
        bytes[offset + k] = frameBytes[k];
    }
}

void SignalGenerator::SamplesOut(std::span<const float> digits, std::uint32_t toBytes,
                                 std::uint64_t len) {
    const auto value = [&](std::uint64_t i) {
        return i < digits.size() ? std::clamp(digits[i], -kDigitsFullScale, kDigitsFullScale)
                                 : 0.0f;
    };
    if (toBytes != 0) {
        const std::size_t fs = frameSize();
        const std::uint64_t frames = std::min<std::uint64_t>(len, m_play.who.size()) / fs;
        for (std::uint64_t i = 0; i < frames; ++i) {
            const auto v = static_cast<std::int16_t>(std::nearbyint(value(i)));
            writeFrame(m_play.who, len, static_cast<std::size_t>(i), static_cast<std::uint16_t>(v),
                       static_cast<std::uint16_t>(v));
        }
        return;
    }
    for (auto* out : {&m_play.asioOut1, &m_play.asioOut2}) {
        const std::uint64_t frames = std::min<std::uint64_t>(out->size(), len / 4);
        for (std::uint64_t i = 0; i < frames; ++i) {
            (*out)[i] = value(i) / kDigitsFullScale;
        }
    }
}

int SignalGenerator::WaveOut(std::uint8_t wtype, float freq, std::int16_t ampL, std::int16_t ampR,
                             std::uint32_t toBytes, std::uint32_t len) {
    if (!(freq > 0.0f) || PlayRate == 0) {
        return 0;
    }
    const float period = static_cast<float>(static_cast<double>(PlayRate) / freq);
    const std::size_t fs = frameSize();
    const double stopFrom = static_cast<double>(len) / static_cast<double>(fs) - 1.5 * period;
    if (wtype != 5) {
        DreieckWert = 0;
    }
    std::int64_t phase = -1;
    bool stopped = false;
    std::int16_t outL = 0;
    std::int16_t outR = 0;

    // Frames beyond the target buffer cannot be written; the loop ends there.
    const std::uint64_t framesInBuffer =
        toBytes != 0 ? (std::min<std::uint64_t>(len, m_play.who.size()) + fs - 1) / fs
                     : std::max(m_play.asioOut1.size(), m_play.asioOut2.size());

    // Frame i is written while its byte offset lies below len - 1.
    for (std::uint64_t i = 0; i * fs + 1 < len && i < framesInBuffer; ++i) {
        ++phase;
        const std::int16_t prev = outL;
        SetWaveType(wtype, ampL, ampR, outL, outR, static_cast<std::int64_t>(i), phase, period);
        // Ends the tone at the first zero crossing of channel 1 within the last 1.5 periods so
        // the loudspeaker is not left with a step; silence after it.
        if (static_cast<double>(i) >= stopFrom &&
            (stopped || (prev < 0 && outL >= 0) || (prev > 0 && outL <= 0))) {
            outL = 0;
            outR = 0;
            stopped = true;
        }
        if (toBytes != 0) {
            writeFrame(m_play.who, len, static_cast<std::size_t>(i),
                       static_cast<std::uint16_t>(outL), static_cast<std::uint16_t>(outR));
        } else {
            // The callback host takes floats: a sine goes out at full resolution. Whole digits
            // would add the rounding's harmonics, which a high-pass in front of the inputs
            // passes while it attenuates the tone (+0.2 dB at -40 dB from a 200-digit tone).
            const bool exactSine = wtype == 0 && !stopped;
            const double sine =
                exactSine ? std::sin(static_cast<double>(i) / static_cast<double>(period) * kTwoPi)
                          : 0.0;
            if (i < m_play.asioOut1.size()) {
                m_play.asioOut1[i] = exactSine ? static_cast<float>(sine * ampL / kDigitsFullScale)
                                               : static_cast<float>(outL) / kDigitsFullScale;
            }
            if (i < m_play.asioOut2.size()) {
                m_play.asioOut2[i] = exactSine ? static_cast<float>(sine * ampR / kDigitsFullScale)
                                               : static_cast<float>(outR) / kDigitsFullScale;
            }
        }
    }
    return 0;
}

PinkFilterBank SignalGenerator::pinkFilterBank(std::uint32_t rate) {
    PinkFilterBank bank;
    if (rate == 0) {
        return bank;
    }
    const double R = rate;
    double fc = R / kTwoPi - 1.0;
    // The bank holds 8 sections: enough for 192 kHz; rates above about 780 kHz would want a
    // ninth and are cut at 8 (the lowest corners then sit a little above 1 Hz).
    while (fc > 1.0 && bank.count < PinkFilterBank::kMaxFilters) {
        bank.coef[bank.count] = kTwoPi * fc / R;
        fc /= 4.0;
        ++bank.count;
    }
    for (std::size_t j = 0; j < bank.count; ++j) {
        const double attenuationDb = -6.0 * static_cast<double>(bank.count - 1 - j);
        bank.gain[j] = std::pow(10.0, attenuationDb / 20.0);
    }
    return bank;
}

double SignalGenerator::pinkDensityAt1kHz(std::uint32_t rate) {
    // |H(e^jw)| at 1 kHz of the first-order bank: sum of gain_j · a_j / (1 - (1 - a_j) z^-1).
    const PinkFilterBank bank = pinkFilterBank(rate);
    const std::complex<double> zInverse = std::polar(1.0, -kTwoPi * 1000.0 / rate);
    std::complex<double> h = 0.0;
    for (std::size_t j = 0; j < bank.count; ++j) {
        h += bank.gain[j] * bank.coef[j] / (1.0 - (1.0 - bank.coef[j]) * zInverse);
    }
    return std::abs(h);
}

std::size_t SignalGenerator::pinkNoisePeriod(std::uint32_t rate) {
    constexpr double kPeriodSeconds = 0.7;
    std::size_t period = std::size_t{1} << 13;
    while (static_cast<double>(period) * 1.5 < kPeriodSeconds * rate &&
           period < kNoiseMemorySize / 4) {
        period *= 2;
    }
    return period;
}

void SignalGenerator::noise_memory_init(std::uint16_t white, std::uint32_t rate) {
    // Centred uniform white noise, variance 1/12: no offset reaches the outputs.
    if (white != 0 || rate == 0) {
        for (float& out : m_outx) {
            out = static_cast<float>(m_random->uniform() - 0.5);
        }
        m_pinkPeriod = 0;
        return;
    }
    // Pink noise made in the frequency domain, one period long: every bin has the magnitude
    // white noise of variance 1/12 has on average, times sqrt(1 kHz / f), so the density falls
    // by exactly 3 dB per octave up to Nyquist and no bin is weak by chance (a response divided
    // by it stays exact); the phases are random. A chain of first-order sections only
    // approximates pink (+2 dB at 20 kHz, ripple of ±0.5 dB). The level is the one such a bank
    // has at 1 kHz, so a given output level plays as loud as it always has. Below a few hertz
    // a second-order high-pass takes the energy out that no loudspeaker should get, and the
    // DC bin is zero. Repeated, the period makes the whole memory periodic.
    const std::size_t P = pinkNoisePeriod(rate);
    constexpr double kInfrasonicHz = 5.0;
    m_pinkWork.assign(P, {});
    const double whiteMagnitude = std::sqrt(static_cast<double>(P) / 12.0);
    const double reference = pinkDensityAt1kHz(rate) / static_cast<double>(P);
    for (std::size_t k = 1; k <= P / 2; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(P);
        const double x = (f / kInfrasonicHz) * (f / kInfrasonicHz);
        const double highPass = x / std::sqrt(1.0 + x * x);
        const double magnitude = whiteMagnitude * reference * std::sqrt(1000.0 / f) * highPass;
        // Nyquist's bin must stay real.
        const double phase = k == P / 2 ? 0.0 : kTwoPi * m_random->uniform();
        m_pinkWork[k] = std::polar(static_cast<float>(magnitude), static_cast<float>(phase));
        if (k != P / 2) {
            m_pinkWork[P - k] = std::conj(m_pinkWork[k]); // the mirror bin: the result is real
        }
    }
    const dsp::ComplexFft fft(P);
    fft.inverse(m_pinkWork);
    for (std::size_t i = 0; i < m_outx.size(); ++i) {
        m_outx[i] = m_pinkWork[i % P].real();
    }
    m_pinkPeriod = P;
}

void SignalGenerator::noise_memory(std::uint32_t ampA, std::uint32_t ampB, std::uint32_t rate,
                                   std::uint64_t len, int fade) {
    const std::int64_t fadeIn = std::max(fade, 1);
    const std::int64_t k = rate / 10000;
    const std::uint64_t frames = len / frameSize();
    if (frames == 0) {
        return;
    }
    const std::uint64_t lastFrame = frames - 1;
    if (lastFrame > kNoiseMemorySize - 1) {
        if (m_onError) {
            m_onError(kNoiseTooLong);
        }
        return;
    }
    if (rate != 0) {
        noise_memory_init(0, rate);
    }
    const auto last = static_cast<std::int64_t>(lastFrame);
    m_periodic = PeriodicNoiseLayout{};
    auto& A = m_noiseA;
    auto& B = m_noiseB;

    // The part of the memory that is played, made exactly zero-mean: an offset would take
    // headroom and push DC into DC-coupled amplifiers and voice coils.
    double mean = 0.0;
    for (std::int64_t i = 0; i < last; ++i) {
        mean += m_outx[i];
    }
    mean = last > 0 ? mean / static_cast<double>(last) : 0.0;
    for (std::int64_t i = 0; i < last; ++i) {
        const double v = m_outx[i] - mean;
        A[i] = roundToInt16(static_cast<double>(ampA) * v);
        B[i] = roundToInt16(static_cast<double>(ampB) * v);
    }

    // Fade-in over fadeIn + 1 samples, 0 .. 1.
    for (std::int64_t i = 0; i <= fadeIn && i < last; ++i) {
        const double scale = static_cast<double>(i) / static_cast<double>(fadeIn);
        A[i] = roundToInt16(static_cast<double>(A[i]) * scale);
        B[i] = roundToInt16(static_cast<double>(B[i]) * scale);
    }

    // Fade-out over fadeIn × k samples (k = rate div 10000, so none without a rate): a straight
    // ramp from the value fadeIn samples before the end down to 0. That value is read before the
    // loop: the ramp passes its index and would otherwise change its own reference halfway.
    const std::int64_t fadeOut = fadeIn * k;
    if (fadeOut > 0 && last > 0) {
        // Guard: a fade longer than the signal takes its reference from the first sample.
        const std::int64_t ref = std::max<std::int64_t>(last - fadeIn, 0);
        const double refA = A[ref];
        const double refB = B[ref];
        for (std::int64_t i = std::max<std::int64_t>(last - fadeOut, 0); i < last; ++i) {
            const double scale = static_cast<double>(last - i) / static_cast<double>(fadeOut);
            A[i] = roundToInt16(scale * refA);
            B[i] = roundToInt16(scale * refB);
        }
    }
    // Between the fades the pink memory repeats; the first sample after the fade-in ramp and
    // the first of the fade-out bound it.
    const std::int64_t steadyBegin = fadeIn + 1;
    const std::int64_t steadyEnd = fadeOut > 0 ? last - fadeOut : last;
    if (m_pinkPeriod > 0 && rate != 0 && steadyEnd > steadyBegin) {
        m_periodic = PeriodicNoiseLayout{m_pinkPeriod, static_cast<std::size_t>(steadyBegin),
                                         static_cast<std::size_t>(steadyEnd), ampB, ampA};
    }

    // Channel 1 gets B, channel 2 gets A; the last frame of the buffer stays as it was.
    for (std::int64_t i = 0; i < last; ++i) {
        if (devicePath == DevicePath::Streams) {
            writeFrame(m_play.who, len, static_cast<std::size_t>(i),
                       static_cast<std::uint16_t>(B[i]), static_cast<std::uint16_t>(A[i]));
        } else {
            if (static_cast<std::uint64_t>(i) < m_play.asioOut1.size()) {
                m_play.asioOut1[i] = static_cast<float>(B[i]) / kDigitsFullScale;
            }
            if (static_cast<std::uint64_t>(i) < m_play.asioOut2.size()) {
                m_play.asioOut2[i] = static_cast<float>(A[i]) / kDigitsFullScale;
            }
        }
    }
}

void SignalGenerator::Noise(const TFilterMMIO& f, std::uint32_t amp, bool left, bool right,
                            std::uint64_t len) {
    writeNoise(f, amp, left, right, m_play.who, len);
}

void SignalGenerator::noise_memory2(std::uint16_t fo, std::uint32_t amp,
                                    std::span<std::byte> buffer, std::uint64_t len) {
    constexpr float kDefaultCornerHz = 2500.0f;
    TFilterMMIO f;
    f.tp = true;
    f.IIRCount_fo = 1;
    f.fo = fo == 0 ? kDefaultCornerHz : static_cast<float>(fo);
    writeNoise(f, amp, true, true, buffer, len);
}

void SignalGenerator::writeNoise(const TFilterMMIO& f, std::uint32_t amp, bool left, bool right,
                                 std::span<std::byte> out, std::uint64_t len) {
    const std::size_t fs = frameSize();
    std::uint64_t frames = PlayRate <= 48000 ? 65536 : 131072;
    if (frames * fs > len) {
        frames = len / fs;
    }
    const std::span<float> x = m_filter.DataImag;
    const std::span<float> y = m_filter.DataReal;
    // Guard: the noise lives in the filter buffers; shorter buffers give a shorter signal.
    frames = std::min<std::uint64_t>({frames, x.size(), y.size()});

    for (std::uint64_t i = 0; i < frames; ++i) {
        x[i] = amp == 0 ? 0.0f : static_cast<float>(m_random->below(amp));
        y[i] = 0.0f;
    }

    const std::size_t n = std::min<std::size_t>({kFFTn, x.size(), y.size()});
    const auto rate = static_cast<float>(PlayRate);
    if (f.hp || f.tp) {
        // Each filter reads x and writes y. Further stages filter the previous stage's output
        // (a cascade, as the data filter of the analysis does); the only caller enables one.
        bool stageDone = false;
        const auto nextStage = [&] {
            if (stageDone) {
                std::copy_n(y.begin(), n, x.begin());
            }
            stageDone = true;
        };
        if (f.hp && f.IIRCount_fum > 0 && f.fu > 0.0f) {
            nextStage();
            const auto c = dsp::CalcIIR1_TP_HP(f.fu, rate, f.IIRCount_fum, true);
            dsp::IIR1Ord_Filter(f.IIRCount_fum, c, x, y, n);
        }
        if (f.tp && f.fo > 0.0f && f.IIRCount_fo > 0) {
            nextStage();
            const auto c = dsp::CalcIIR1_TP_HP(f.fo, rate, f.IIRCount_fo, false);
            dsp::IIR1Ord_Filter(f.IIRCount_fo, c, x, y, n);
        }
        if (f.Q > 0.0f && f.N > 0 && f.fm > 0.0f) {
            nextStage();
            // The filter counts passes in a byte; more than 255 passes are cut there.
            const auto passes = static_cast<std::uint8_t>(std::min<std::uint16_t>(f.N, 255));
            dsp::IIR2Ord_Filter(passes, dsp::CalcIIRBandpass(f.Q, f.fm, rate), x, y, n);
        }
    } else {
        std::copy_n(x.begin(), n, y.begin());
    }

    for (std::uint64_t i = 0; i < frames; ++i) {
        const auto v = static_cast<std::uint16_t>(roundToInt16(y[i]));
        writeFrame(out, len, static_cast<std::size_t>(i), left ? v : 0, right ? v : 0);
    }
}

} // namespace z5::audio
