#pragma once

#include "audio/DevicePath.h"
#include "core/MeasurementRecords.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace z5::audio {

// The noise filters take the measurement core's filter record; Noise reads only Q, N, fm,
// IIRCount_fum, IIRCount_fo, fu, fo, hp and tp.
using TFilterMMIO = core::TFilterMMIO;

// Where the generated signal goes. The play/record engine owns the memory and sets the spans
// before each signal; the generator never writes beyond them.
struct PlayBuffers {
    std::span<std::byte> who;  // WDM path: interleaved 16- or 24-bit frames, little-endian
    std::span<float> asioOut1; // ASIO path, output channel 1; ±1.0 = ±32767 digits
    std::span<float> asioOut2; // ASIO path, output channel 2
};

// The engine's shared DSP buffers that Noise runs its filters in (filter input x = DataImag,
// output y = DataReal). 1048577 values each in the engine; shorter spans cut the work.
struct FilterBuffers {
    std::span<float> DataReal;
    std::span<float> DataImag;
};

// Source of randomness for the noise signals; injectable so tests get reproducible noise.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Uniform in [0, 1).
    virtual double uniform() = 0;
    // Uniform integer in 0 .. n-1; n >= 1.
    virtual std::uint32_t below(std::uint32_t n) = 0;
};

// Default source: a 64-bit Mersenne Twister. The conversions are written out (not the
// std distributions) so that one seed gives the same noise with every standard library.
class MersenneRandomSource final : public RandomSource {
public:
    explicit MersenneRandomSource(std::uint64_t seed) : m_engine(seed) {}
    double uniform() override;
    std::uint32_t below(std::uint32_t n) override;

private:
    std::mt19937_64 m_engine;
};

// The pink-noise filter bank for one sample rate: first-order low-passes whose corners start
// just below rate/2π Hz and step down by a factor of 4 (two octaves) while above 1 Hz; the
// gains fall by 6 dB per section from the lowest corner (gain 1) to the highest, so the sum
// falls by about 3 dB per octave.
struct PinkFilterBank {
    static constexpr std::size_t kMaxFilters = 8;
    std::size_t count = 0;
    std::array<double, kMaxFilters> coef{}; // smoothing factor 2π·fc/rate of section j
    std::array<double, kMaxFilters> gain{}; // linear gain of section j
};

// Where the last noise written from the pink noise memory repeats exactly, so an analysis can
// take whole periods of it: samples [steadyBegin, steadyEnd) of the played signal lie between
// the fade-in and the fade-out. period 0: the last noise was not periodic (white or filtered
// noise, or none yet).
struct PeriodicNoiseLayout {
    std::size_t period = 0;       // samples
    std::size_t steadyBegin = 0;  // first played sample after the fade-in
    std::size_t steadyEnd = 0;    // first sample of the fade-out
    std::uint32_t amplitude1 = 0; // digits per unit of the memory on channel 1
    std::uint32_t amplitude2 = 0; // and on channel 2
};

// Writes the test signals into the engine's play buffers: periodic waveforms, noise cut from
// the noise memory, and filtered random noise. Called on the main thread before playback;
// nothing here runs while audio runs.
class SignalGenerator {
public:
    using ErrorCallback = std::function<void(const std::string&)>;

    static constexpr std::size_t kNoiseMemorySize = 576001; // values of outx
    static constexpr std::uint64_t kFFTn = 1048576;         // samples Noise filters over
    static constexpr std::uint32_t kStartRate = 44100;      // Hz, until the run driver sets one
    static constexpr std::int64_t kStartDurationMs = 50;

    // Default Mersenne source with this seed (the program seeds from the clock, tests fixed).
    explicit SignalGenerator(std::uint64_t seed, ErrorCallback onError = {});
    SignalGenerator(std::unique_ptr<RandomSource> random, ErrorCallback onError);

    void setPlayBuffers(const PlayBuffers& buffers) { m_play = buffers; }
    void setFilterBuffers(const FilterBuffers& buffers) { m_filter = buffers; }
    // Receives "noise memory frame error: size to big"; the program shows it in a message box.
    void setErrorCallback(ErrorCallback onError) { m_onError = std::move(onError); }

    // PlayRate := rate Hz, PlayDauer_ms := duration, PlayDauer_hns := duration in 100 ns.
    void SetSampleRatePlay(std::uint32_t rate, std::int64_t duration_ms);

    // Lowest frequency in Hz of which five periods fit into ms milliseconds: 5000 / ms,
    // truncated. 0 for ms = 0.
    static std::uint32_t GetPlay_Dauerms_toFrequency(std::uint32_t ms);

    // Computes the samples of index n for wave type wtype (0 sine, 1 square, 2 triangle,
    // 3 falling ramp, 4 rising ramp, 5 pulse). period: samples per period; phase: sample within
    // the period, incremented by the caller before each call and set to -1 here at the end of a
    // period. outL/outR keep their values where the wave type leaves them unchanged (pulse).
    void SetWaveType(std::uint8_t wtype, std::int16_t ampL, std::int16_t ampR, std::int16_t& outL,
                     std::int16_t& outR, std::int64_t n, std::int64_t& phase, float period);

    // Writes a periodic waveform of freq Hz into the byte buffer (toBytes != 0) or the float
    // buffers, len bytes of frames long; channel 1 gets ampL, channel 2 ampR (digits). The tone
    // ends at the first zero crossing of channel 1 in the last 1.5 periods and is silent after
    // it. freq <= 0 writes nothing. Returns 0.
    int WaveOut(std::uint8_t wtype, float freq, std::int16_t ampL, std::int16_t ampR,
                std::uint32_t toBytes, std::uint32_t len);

    // Writes a computed waveform (digits, +-32767 full scale) on both channels into the byte
    // buffer (toBytes != 0, rounded to whole digits) or the float buffers (at full
    // resolution), len bytes of frames long; silence after the waveform's end.
    void SamplesOut(std::span<const float> digits, std::uint32_t toBytes, std::uint64_t len);

    // Regenerates the noise memory for `rate` Hz: zero-mean white noise in [-0.5, 0.5) when
    // white != 0, else zero-mean pink noise (3 dB per octave from a few hertz up to Nyquist)
    // whose density at 1 kHz is that of the filter bank below. The pink noise is periodic:
    // one period of pinkNoisePeriod(rate) samples with the exact pink magnitude in every bin
    // and random phases, repeated through the memory.
    void noise_memory_init(std::uint16_t white, std::uint32_t rate);
    // Samples of one period of the pink noise at `rate` Hz: the power of two nearest to 0.7 s
    // (32768 at 44.1 and 48 kHz, bins 1.5 Hz apart), at least 2^13, so that a settled period
    // fits into the shortest noise run (1.1 s) beside its fades.
    static std::size_t pinkNoisePeriod(std::uint32_t rate);
    // Where the last pink noise written by noise_memory repeats.
    const PeriodicNoiseLayout& periodicNoise() const { return m_periodic; }

    // Writes noise from the noise memory scaled by ampA (channel 2) and ampB (channel 1), with a
    // fade-in over `fade` samples and a fade-out over fade·(rate div 10000) samples; rate != 0
    // regenerates pink noise for that rate first. len in bytes. Too long a signal is refused
    // through the error callback and nothing is written.
    void noise_memory(std::uint32_t ampA, std::uint32_t ampB, std::uint32_t rate, std::uint64_t len,
                      int fade);

    // Writes uniform integer noise 0 .. amp-1 digits, filtered as f selects, into the byte
    // buffer `who`: channel 1 when left, channel 2 when right, else 0. len in bytes.
    void Noise(const TFilterMMIO& f, std::uint32_t amp, bool left, bool right, std::uint64_t len);

    // Low-pass noise at fo Hz (2500 Hz for fo = 0) on both channels into `buffer` (the engine
    // passes its byte buffer); len in bytes.
    void noise_memory2(std::uint16_t fo, std::uint32_t amp, std::span<std::byte> buffer,
                       std::uint64_t len);

    // The first-order pink-noise filter bank for `rate` Hz, and the magnitude of its response at
    // 1 kHz: the level reference of the pink noise memory.
    static PinkFilterBank pinkFilterBank(std::uint32_t rate);
    static double pinkDensityAt1kHz(std::uint32_t rate);

    // The noise memory (kNoiseMemorySize values).
    std::span<const float> outx() const { return m_outx; }

    // Play format and waveform state, as the engine and the setup read and set them.
    std::uint32_t PlayRate = kStartRate;                   // Hz
    std::int64_t PlayDauer_hns = kStartDurationMs * 10000; // 100 ns
    std::int64_t PlayDauer_ms = kStartDurationMs;
    std::uint8_t by24bitWASAPI = 16; // sample resolution of the active interface: 16 or 24 bits
    DevicePath devicePath = DevicePath::Streams; // the byte buffer, or the host's float buffers
    std::int16_t DreieckWert = 0;    // triangle: running value; pulse: pulse width in percent
    std::int16_t DreieckSchritt = 0; // triangle: step per sample, digits

private:
    std::size_t frameSize() const;
    void writeFrame(std::span<std::byte> bytes, std::uint64_t len, std::size_t frame,
                    std::uint16_t ch1, std::uint16_t ch2) const;
    void writeNoise(const TFilterMMIO& f, std::uint32_t amp, bool left, bool right,
                    std::span<std::byte> out, std::uint64_t len);

    std::unique_ptr<RandomSource> m_random;
    ErrorCallback m_onError;
    PlayBuffers m_play;
    FilterBuffers m_filter;
    std::vector<float> m_outx;                   // the noise memory, kNoiseMemorySize values
    std::vector<std::complex<float>> m_pinkWork; // spectrum of the pink noise, allocated once
    std::vector<std::int16_t> m_noiseA;          // noise_memory work: channel 2 values, digits
    std::vector<std::int16_t> m_noiseB;          // channel 1 values
    std::size_t m_pinkPeriod = 0;                // period of the noise memory; 0: not periodic
    PeriodicNoiseLayout m_periodic;
};

} // namespace z5::audio
