#include "audio/device/bench/BenchSimulator.h"

#include "audio/device/bench/BenchPhysics.h"
#include "audio/device/bench/ConverterInput.h"
#include "audio/dsp/DigitScale.h"
#include "audio/dsp/PartitionedConvolver.h"
#include "audio/dsp/RealFft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

namespace z5::audio::bench {

namespace {

using dsp::RealFft;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
using dsp::kFullScaleDigits;
// Harmonic levels at or below this (the settings' default) are off, not merely tiny: the
// simulator then skips that work, and a clean bench stays exactly clean.
constexpr double kOffDb = -200.0;

// The linear paths' impulse responses last at least this long (s) and this many taps; the
// bench's slowest physical responses (driver resonances, RC corners) have decayed by then.
constexpr double kMinFirSeconds = 0.5;
constexpr std::size_t kMinFirTaps = 16384;
// The converters' band limit and filter delay. Band-limited, the analog response of a
// first-order roll-off or of an inductive load starts before t = 0: it has no causal sampled
// counterpart. Wrapped to the end of the FIR, that lead acts between the FIR's bins like a
// delay of the FIR's length (a driver with Le in the Z position read 7 dB off at 100 Hz). So,
// like a real converter's filters, every input rolls off smoothly from kBandLimitStart x the
// sample rate to zero at Nyquist and lags by kConverterDelaySamples, which hold the lead: all
// paths then match the analog response within 0.01 dB below the band limit (20.3 kHz at
// 44.1 kHz).
constexpr double kBandLimitStart = 0.46;
// Partition (samples) of the streaming convolution: small enough that a short block costs
// little, large enough that the FFT work per sample stays low.
constexpr std::size_t kPartition = 1024;
// Streaming works through blocks at most this long, so its scratch buffers have a fixed size.
constexpr std::size_t kStreamChunk = 4096;

// A FIR cut before a resonance has died away reads off between its bins (time aliasing: a
// driver of Qms 30 at 42 Hz read its impedance up to 3 % off at 48 kHz): the FIR holds the
// bench's ringing time (ringingSeconds) when that is longer than kMinFirSeconds.
std::size_t firLength(int sampleRate, double ringing) {
    const double seconds = std::max(kMinFirSeconds, ringing);
    const auto wanted = static_cast<std::size_t>(std::ceil(seconds * sampleRate));
    return std::max(kMinFirTaps, std::bit_ceil(wanted));
}

// The band limit's gain at f / sample rate: 1 up to kBandLimitStart, then a quintic
// smoothstep (continuous up to the second derivative, so its pre-ringing dies out within the
// converter delay) down to 0 at Nyquist.
double bandLimit(double normalised) {
    if (normalised <= kBandLimitStart) {
        return 1.0;
    }
    const double x = std::min(1.0, (normalised - kBandLimitStart) / (0.5 - kBandLimitStart));
    return 1.0 - x * x * x * (10.0 + x * (-15.0 + 6.0 * x));
}

// A spectrum of split complex values (bins 0 .. n/2 of a real FFT).
struct Spectrum {
    std::vector<double> re;
    std::vector<double> im;

    void resize(std::size_t bins) {
        re.resize(bins);
        im.resize(bins);
    }
    std::size_t capacity() const { return re.capacity(); }
};

// Scratch of whole runs, kept per thread across simulators: a measurement builds a new
// simulator for every run, and on the virtual machines this runs on the first touch of fresh
// memory (page faults) costs as much as the FFTs of a 2 s run. Spectra above kKeptBins bins
// (and samples above twice that) are released after the run, so a thread keeps at most
// 16 MiB here (a 2 s run at 48 kHz: 3.5 MiB).
struct RunWorkspace {
    static constexpr std::size_t kKeptBins = std::size_t{1} << 18;

    std::vector<double> samples;           // a transform's input or output in time
    std::array<Spectrum, 2> signalSpectra; // output 1 as is and distorted
    Spectrum product;                      // a path's output spectrum

    static RunWorkspace& forThisThread() {
        thread_local RunWorkspace workspace;
        return workspace;
    }

    void trim() {
        if (samples.capacity() > 2 * kKeptBins) {
            samples = {};
        }
        for (Spectrum* s : {&signalSpectra[0], &signalSpectra[1], &product}) {
            if (s->capacity() > kKeptBins) {
                *s = {};
            }
        }
    }
};

// The simulators' FIR spectra, recycled per thread: a measurement builds a simulator for every
// run, and fresh memory costs as much as the work (see RunWorkspace). At most kKept spectra (a
// simulator's two paths) of at most RunWorkspace::kKeptBins bins wait here, 8 MiB.
class SpectrumPool {
public:
    static Spectrum take() {
        std::vector<Spectrum>& free = spare();
        if (free.empty()) {
            return {};
        }
        Spectrum s = std::move(free.back());
        free.pop_back();
        return s;
    }
    static void give(Spectrum&& s) {
        std::vector<Spectrum>& free = spare();
        if (s.capacity() > 0 && s.capacity() <= RunWorkspace::kKeptBins && free.size() < kKept) {
            free.push_back(std::move(s));
        }
    }

private:
    static constexpr std::size_t kKept = 2;
    static std::vector<Spectrum>& spare() {
        thread_local std::vector<Spectrum> free;
        return free;
    }
};

// product = a * b * scale, bin by bin.
void multiplyScaled(const Spectrum& a, const Spectrum& b, double scale, Spectrum& product) {
    product.resize(a.re.size());
    const double* ar = a.re.data();
    const double* ai = a.im.data();
    const double* br = b.re.data();
    const double* bi = b.im.data();
    double* pr = product.re.data();
    double* pi = product.im.data();
    for (std::size_t k = 0; k < a.re.size(); ++k) {
        const double xr = ar[k], xi = ai[k], yr = br[k], yi = bi[k];
        pr[k] = (xr * yr - xi * yi) * scale;
        pi[k] = (xr * yi + xi * yr) * scale;
    }
}

void checkSizes(std::span<const float> out1, std::span<const float> out2, std::span<float> in1,
                std::span<float> in2) {
    requireSetup(out2.size() == out1.size() && in1.size() == out1.size() &&
                     in2.size() == out1.size(),
                 "outputs and inputs must have the same length");
}

} // namespace

struct BenchSimulator::Impl {
    struct InputPath {
        Route route = Route::None;
        bool distorted = false;                          // fed by the amplifier's distorted signal
        std::vector<double> fir;                         // connected paths
        std::unique_ptr<dsp::PartitionedFir> partitions; // built on the first block
        std::unique_ptr<dsp::PartitionedConvolver> stream;
        std::size_t spectrumSize = 0; // of the transform in `spectrum`; 0: none yet
        Spectrum spectrum;            // whole runs: the FIR transformed, kept for the next run
    };

    Converter converter;
    ExternalSource external; // outside tone added at the inputs
    std::size_t firTaps = 0;
    std::array<double, 6> harmonics{}; // h_k of k = 2 .. 7, linear
    bool distorts = false;
    std::array<InputPath, 2> paths;

    // Streaming.
    std::array<ConverterInput, 2> inputs;
    std::array<std::vector<double>, 2> chunkDrive; // output 1 as is, and distorted
    std::array<std::vector<double>, 2> chunkResult;

    ~Impl() {
        for (InputPath& path : paths) {
            SpectrumPool::give(std::move(path.spectrum));
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    explicit Impl(const BenchSetup& setup)
        : converter(setup.converter),
          external(setup.external), inputs{ConverterInput(setup.converter, setup.external, 1),
                                           ConverterInput(setup.converter, setup.external, 2)},
          chunkDrive{std::vector<double>(kStreamChunk), std::vector<double>(kStreamChunk)},
          chunkResult{std::vector<double>(kStreamChunk), std::vector<double>(kStreamChunk)} {
        requireSetup(converter.bits == 16 || converter.bits == 24,
                     "converter bits must be 16 or 24");
        requireSetup(converter.sampleRate > 0, "sample rate must be > 0");
        requireSetup(converter.latencySamples >= 0, "latency must not be negative");
        firTaps = firLength(converter.sampleRate, ringingSeconds(setup));
        requireSetup(firTaps <= RealFft::kMaxSize, "sample rate too high for the FIR");

        const bool amplifierInPath =
            setup.position == AdapterPosition::Acoustic ||
            (setup.position == AdapterPosition::AE && setup.amplifier.inAePath);
        for (std::size_t k = 0; k < harmonics.size(); ++k) {
            const double db = setup.amplifier.harmonicDb[k];
            harmonics[k] = amplifierInPath && db > kOffDb ? dbToGain(db) : 0.0;
            distorts = distorts || harmonics[k] > 0.0;
        }

        const ResponseModel model(setup);
        for (int input = 1; input <= 2; ++input) {
            InputPath& path = paths[static_cast<std::size_t>(input - 1)];
            path.route = model.route(1, input);
            path.distorted = distorts && path.route == Route::DeviceUnderTest;
            if (path.route != Route::None) {
                path.fir = designFir(model, input);
            }
        }
    }

    // One inverse FFT of the path's response (band-limited, delayed by the converter) sampled
    // at the FIR's bins.
    std::vector<double> designFir(const ResponseModel& model, int input) const {
        const std::size_t n = firTaps;
        const double binHz = static_cast<double>(converter.sampleRate) / static_cast<double>(n);
        // The delay's phasor e^(-i 2 pi k D / n) repeats every n / gcd(n, D) bins (256 for
        // 32768 taps); each from its exact angle.
        const std::size_t period = n / std::gcd(n, kConverterDelaySamples);
        std::vector<Complex> delay(period);
        for (std::size_t k = 0; k < period; ++k) {
            const double turns =
                static_cast<double>((k * kConverterDelaySamples) % n) / static_cast<double>(n);
            delay[k] = std::polar(1.0, -kTwoPi * turns);
        }
        RunWorkspace& work = RunWorkspace::forThisThread();
        Spectrum& spectrum = work.product;
        spectrum.resize(n / 2 + 1);
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const double normalised = static_cast<double>(k) / static_cast<double>(n);
            const Complex h = model.at(1, input, static_cast<double>(k) * binHz) *
                              bandLimit(normalised) * delay[k % period];
            spectrum.re[k] = h.real();
            spectrum.im[k] = h.imag();
        }
        spectrum.im[n / 2] = 0.0; // 0 after the band limit; real in any case
        std::vector<double> fir(n);
        RealFft(n).inverse(spectrum.re, spectrum.im, fir);
        for (double& tap : fir) {
            tap /= static_cast<double>(n);
        }
        work.trim();
        return fir;
    }

    // Memoryless amplifier distortion, digits in and out.
    double distort(double x) const {
        const double u = x / kFullScaleDigits;
        double previous = 1.0; // T_{k-1}(u)
        double current = u;    // T_k(u)
        double y = x;
        double atRest = 0.0; // T_k(0): 0 for odd k, (-1)^(k/2) for even k
        double atRestPrevious = 1.0;
        for (std::size_t i = 0; i < harmonics.size(); ++i) {
            const double next = 2.0 * u * current - previous;
            previous = current;
            current = next;
            const double nextAtRest = -atRestPrevious;
            atRestPrevious = atRest;
            atRest = nextAtRest;
            y += harmonics[i] * kFullScaleDigits * (current - atRest);
        }
        return y;
    }

    // What a path is fed: output 1, or output 1 through the amplifier's distortion.
    void drive(std::span<const float> out1, bool distorted, double* result) const {
        if (distorted) {
            for (std::size_t t = 0; t < out1.size(); ++t) {
                result[t] = distort(out1[t]);
            }
        } else {
            std::copy(out1.begin(), out1.end(), result);
        }
    }

    void runWhole(std::span<const float> out1, std::span<float> in1, std::span<float> in2) {
        const std::size_t length = out1.size();
        const std::size_t size = std::bit_ceil(length + firTaps - 1);
        if (size > RealFft::kMaxSize) {
            runWholeStreamed(out1, in1, in2);
            return;
        }
        const RealFft fft(size);
        RunWorkspace& work = RunWorkspace::forThisThread();
        work.samples.resize(size);
        const std::span<double> samples(work.samples);
        std::array<ConverterInput, 2> fresh{ConverterInput(converter, external, 1),
                                            ConverterInput(converter, external, 2)};
        const std::array<std::span<float>, 2> recorded{in1, in2};
        std::array<bool, 2> transformed{};
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const InputPath& path = paths[p];
            if (path.route == Route::None) {
                std::fill_n(samples.begin(), length, 0.0);
                fresh[p].run(samples.first(length), recorded[p]);
                continue;
            }
            const std::size_t variant = path.distorted ? 1 : 0;
            Spectrum& signal = work.signalSpectra[variant];
            if (!transformed[variant]) {
                drive(out1, path.distorted, samples.data());
                std::fill(samples.begin() + static_cast<std::ptrdiff_t>(length), samples.end(),
                          0.0);
                signal.resize(fft.bins());
                fft.forward(samples, signal.re, signal.im);
                transformed[variant] = true;
            }
            multiplyScaled(signal, firSpectrumOf(p, fft, samples), 1.0 / static_cast<double>(size),
                           work.product);
            fft.inverse(work.product.re, work.product.im, samples);
            fresh[p].run(samples.first(length), recorded[p]);
        }
        work.trim();
        trimFirSpectra();
    }

    // The spectrum of path p's FIR zero-padded to the transform's size (through `scratch`, of
    // that size). Kept for the next run of the same size (a sweep's points mostly share one),
    // up to the workspace's size.
    const Spectrum& firSpectrumOf(std::size_t p, const RealFft& fft, std::span<double> scratch) {
        InputPath& path = paths[p];
        if (path.spectrumSize != fft.size()) {
            if (path.spectrum.capacity() == 0) {
                path.spectrum = SpectrumPool::take();
            }
            std::fill(std::copy(path.fir.begin(), path.fir.end(), scratch.begin()), scratch.end(),
                      0.0);
            path.spectrum.resize(fft.bins());
            fft.forward(scratch, path.spectrum.re, path.spectrum.im);
            path.spectrumSize = fft.size();
        }
        return path.spectrum;
    }

    void trimFirSpectra() {
        for (InputPath& path : paths) {
            if (path.spectrum.capacity() > RunWorkspace::kKeptBins) {
                path.spectrum = {};
                path.spectrumSize = 0;
            }
        }
    }

    // Runs too long for one FFT: a fresh stream over the whole run.
    void runWholeStreamed(std::span<const float> out1, std::span<float> in1, std::span<float> in2) {
        std::array<ConverterInput, 2> fresh{ConverterInput(converter, external, 1),
                                            ConverterInput(converter, external, 2)};
        std::array<std::unique_ptr<dsp::PartitionedConvolver>, 2> owned;
        std::array<dsp::PartitionedConvolver*, 2> convolvers{};
        for (std::size_t p = 0; p < paths.size(); ++p) {
            if (paths[p].route != Route::None) {
                owned[p] = std::make_unique<dsp::PartitionedConvolver>(partitionsOf(paths[p]));
                convolvers[p] = owned[p].get();
            }
        }
        streamThrough(out1, in1, in2, fresh, convolvers);
    }

    const dsp::PartitionedFir& partitionsOf(InputPath& path) {
        if (!path.partitions) {
            path.partitions = std::make_unique<dsp::PartitionedFir>(path.fir, kPartition);
        }
        return *path.partitions;
    }

    void ensureStream() {
        for (InputPath& path : paths) {
            if (path.route != Route::None && !path.stream) {
                path.stream = std::make_unique<dsp::PartitionedConvolver>(partitionsOf(path));
            }
        }
    }

    void streamThrough(std::span<const float> out1, std::span<float> in1, std::span<float> in2,
                       std::array<ConverterInput, 2>& stages,
                       const std::array<dsp::PartitionedConvolver*, 2>& convolvers) {
        const std::array<std::span<float>, 2> recorded{in1, in2};
        for (std::size_t start = 0; start < out1.size(); start += kStreamChunk) {
            const std::size_t count = std::min(kStreamChunk, out1.size() - start);
            const std::span<const float> chunk = out1.subspan(start, count);
            std::array<bool, 2> driven{};
            for (std::size_t p = 0; p < paths.size(); ++p) {
                const std::span<double> result(chunkResult[p].data(), count);
                if (paths[p].route == Route::None) {
                    std::fill(result.begin(), result.end(), 0.0);
                } else {
                    const std::size_t variant = paths[p].distorted ? 1 : 0;
                    if (!driven[variant]) {
                        drive(chunk, paths[p].distorted, chunkDrive[variant].data());
                        driven[variant] = true;
                    }
                    convolvers[p]->process(std::span(chunkDrive[variant].data(), count), result);
                }
                stages[p].run(result, recorded[p].subspan(start, count));
            }
        }
    }

    void resetStream() {
        for (InputPath& path : paths) {
            if (path.stream) {
                path.stream->reset();
            }
        }
        for (ConverterInput& input : inputs) {
            input.reset();
        }
    }
};

BenchSimulator::BenchSimulator(const BenchSetup& setup) : m_impl(std::make_unique<Impl>(setup)) {}

BenchSimulator::~BenchSimulator() = default;

void BenchSimulator::process(std::span<const float> out1, std::span<const float> out2,
                             std::span<float> in1, std::span<float> in2) {
    checkSizes(out1, out2, in1, in2);
    m_impl->runWhole(out1, in1, in2);
}

void BenchSimulator::reset() {
    m_impl->resetStream();
}

void BenchSimulator::processBlock(std::span<const float> out1, std::span<const float> out2,
                                  std::span<float> in1, std::span<float> in2) {
    checkSizes(out1, out2, in1, in2);
    m_impl->ensureStream();
    const std::array<dsp::PartitionedConvolver*, 2> convolvers{m_impl->paths[0].stream.get(),
                                                               m_impl->paths[1].stream.get()};
    m_impl->streamThrough(out1, in1, in2, m_impl->inputs, convolvers);
}

} // namespace z5::audio::bench
