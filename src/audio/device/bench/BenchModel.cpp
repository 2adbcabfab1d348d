#include "audio/device/bench/BenchModel.h"

#include "audio/dsp/ComplexFft.h"
#include "audio/dsp/DigitScale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace z5::audio::bench {

namespace {

using dsp::ComplexFft;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
using dsp::kFullScaleDigits;
constexpr double kClipLow = dsp::kLowestDigit;
constexpr double kClipHigh = dsp::kFullScaleDigits;
constexpr double kReferencePressure = 20e-6; // Pa, 0 dB SPL
constexpr double kSplVolts = 2.83;           // V, 1 W into 8 Ohm
constexpr double kSplDistance = 1.0;         // m
// Harmonic and noise levels at or below this (the settings' default) are off, not merely tiny:
// the simulator then skips that work, and a clean bench stays exactly clean.
constexpr double kOffDb = -200.0;
// The DC value of a response is its limit, taken at this frequency (Hz): at exactly 0 Hz a
// capacitor or the driver's suspension divides by zero.
constexpr double kDcProbeHz = 1e-6;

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
// Up to this many new samples in an unfinished partition are convolved directly (about
// kPartition multiply-adds each) instead of through two FFTs of 2 x kPartition points.
constexpr std::size_t kDirectHeadMax = 32;
// Streaming works through blocks at most this long, so its scratch buffers have a fixed size.
constexpr std::size_t kStreamChunk = 4096;

double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

void require(bool condition, const char* what) {
    if (!condition) {
        throw std::invalid_argument(std::string("bench: ") + what);
    }
}

// --- Driver ---------------------------------------------------------------------------------

// The driver's lumped elements as mounted (added mass and box included).
struct DriverMechanics {
    double Re;
    double Le;
    double Sd;
    double Mms;       // kg, cone plus added mass
    double Cms;       // m/N, suspension with the box's air in series
    double Rms;       // kg/s
    double BlSquared; // T^2 m^2
    double Vas;       // m^3, bare driver
};

DriverMechanics driverMechanics(const DriverParameters& d) {
    require(d.Re > 0 && d.fs > 0 && d.Qms > 0 && d.Qes > 0 && d.Sd > 0,
            "driver needs Re, fs, Qms, Qes and Sd > 0");
    require(d.Mms > 0 || d.Vas > 0, "driver needs Mms or Vas > 0");
    require(d.Le >= 0 && d.addedMass >= 0 && d.boxVolume >= 0,
            "driver Le, added mass and box volume must not be negative");
    const double ws = kTwoPi * d.fs;
    // Air compliance of a volume seen through the cone: V / (rho c^2 Sd^2), m/N.
    const double complianceScale = kAirDensity * kSpeedOfSound * kSpeedOfSound * d.Sd * d.Sd;
    double mms = d.Mms;
    double cms = 0.0;
    if (mms > 0) {
        cms = 1.0 / (ws * ws * mms);
    } else {
        cms = d.Vas / complianceScale;
        mms = 1.0 / (ws * ws * cms);
    }
    DriverMechanics m{};
    m.Re = d.Re;
    m.Le = d.Le;
    m.Sd = d.Sd;
    m.Rms = ws * mms / d.Qms;
    m.BlSquared = ws * mms * d.Re / d.Qes;
    m.Vas = cms * complianceScale;
    m.Mms = mms + d.addedMass;
    m.Cms = cms;
    if (d.boxVolume > 0) {
        const double cmb = d.boxVolume / complianceScale;
        m.Cms = 1.0 / (1.0 / cms + 1.0 / cmb);
    }
    return m;
}

// Zm = Rms + jw Mms + 1/(jw Cms), kg/s; w > 0.
Complex mechanicalImpedance(const DriverMechanics& m, double w) {
    return {m.Rms, w * m.Mms - 1.0 / (w * m.Cms)};
}

// Ze = Re + jw Le + Bl^2 / Zm, Ohm.
Complex electricalImpedance(const DriverMechanics& m, double w, Complex zm) {
    return Complex(m.Re, w * m.Le) + m.BlSquared / zm;
}

// Half-space radiation of a rigid piston small against the wavelength: the volume velocity
// U = Sd v makes p = jw rho U / (2 pi r) at r, delayed by the time of flight r / c.
Complex pressure(const DriverMechanics& m, double w, double volts, double distance) {
    const Complex zm = mechanicalImpedance(m, w);
    const Complex current = volts / electricalImpedance(m, w, zm);
    const Complex velocity = std::sqrt(m.BlSquared) * current / zm;
    const Complex volumeVelocity = m.Sd * velocity;
    return Complex(0.0, w * kAirDensity / (kTwoPi * distance)) * volumeVelocity *
           std::polar(1.0, -w * distance / kSpeedOfSound);
}

// --- Two-port and loads ---------------------------------------------------------------------

// Butterworth sections of order 1 or 2 at the normalised frequency x = f / fc (s = jx).
Complex butterworthLowPass(int order, double x) {
    if (order == 1) {
        return 1.0 / Complex(1.0, x);
    }
    return 1.0 / Complex(1.0 - x * x, std::numbers::sqrt2 * x);
}

Complex butterworthHighPass(int order, double x) {
    if (order == 1) {
        return Complex(0.0, x) / Complex(1.0, x);
    }
    return -x * x / Complex(1.0 - x * x, std::numbers::sqrt2 * x);
}

void validate(const TwoPort& t) {
    require(t.highPassOrder >= 0 && t.highPassOrder <= 2 && t.lowPassOrder >= 0 &&
                t.lowPassOrder <= 2,
            "two-port filter orders must be 0, 1 or 2");
    require(t.highPassOrder == 0 || t.highPassHz > 0, "two-port high-pass needs a corner > 0");
    require(t.lowPassOrder == 0 || t.lowPassHz > 0, "two-port low-pass needs a corner > 0");
    require(!t.rcNetwork || (t.rcR >= 0 && t.rcC >= 0), "two-port RC must not be negative");
}

Complex twoPortAt(const TwoPort& t, double f) {
    Complex h = t.gain;
    if (t.highPassOrder > 0) {
        h *= butterworthHighPass(t.highPassOrder, f / t.highPassHz);
    }
    if (t.lowPassOrder > 0) {
        h *= butterworthLowPass(t.lowPassOrder, f / t.lowPassHz);
    }
    if (t.rcNetwork) {
        h /= Complex(1.0, kTwoPi * f * t.rcR * t.rcC);
    }
    return h;
}

// Butterworth low-pass of any order at s = jx (x = f / fc): the poles lie on the unit circle,
// p_k = exp(j pi (2k + n - 1) / 2n), k = 1..n, and the gain at DC is 1.
Complex butterworthOfOrder(int order, Complex s) {
    Complex h = 1.0;
    for (int k = 1; k <= order; ++k) {
        const Complex pole = std::polar(1.0, std::numbers::pi * (2 * k + order - 1) / (2 * order));
        h *= -pole / (s - pole);
    }
    return h;
}

void validate(const CrossoverFilter& c) {
    require(c.order >= 0 && c.order <= 8, "crossover order must be 0 .. 8");
    require(c.order == 0 || c.cornerHz > 0, "crossover needs a corner > 0");
    require(!c.linkwitzRiley || c.order % 2 == 0, "a Linkwitz-Riley crossover has an even order");
}

Complex crossoverAt(const CrossoverFilter& c, double f) {
    if (c.order == 0) {
        return 1.0;
    }
    // A high-pass is the low-pass at s -> 1/s.
    const Complex s(0.0, f / c.cornerHz);
    const Complex at = c.highPass ? 1.0 / s : s;
    if (c.linkwitzRiley) {
        const Complex half = butterworthOfOrder(c.order / 2, at);
        return half * half;
    }
    return butterworthOfOrder(c.order, at);
}

// Admittance of a parallel network, S: with no element at all it is 0 (an open circuit).
Complex parallelAdmittance(const RlcNetwork& n, double w) {
    Complex y(0.0, w * n.C);
    if (n.R > 0) {
        y += 1.0 / n.R;
    }
    if (n.L > 0) {
        y += Complex(0.0, -1.0 / (w * n.L));
    }
    return y;
}

Complex seriesImpedance(const RlcNetwork& n, double w) {
    Complex z(n.R, w * n.L);
    if (n.C > 0) {
        z += Complex(0.0, -1.0 / (w * n.C));
    }
    return z;
}

// --- Routing --------------------------------------------------------------------------------

// What feeds an input. Only output 1 drives anything (see benchResponse below).
enum class Route {
    None,            // nothing: the input records silence (plus noise)
    Reference,       // output 1 itself, converter scaling only
    DeviceUnderTest, // output 1 through the adapter and the device under test
};

// The analytic bench with everything derived once, so that sampling a response at thousands
// of frequencies costs little.
class ResponseModel {
public:
    explicit ResponseModel(const BenchSetup& setup)
        : m_setup(setup),
          m_scale(setup.converter.outputFullScaleVolts / setup.converter.inputFullScaleVolts),
          m_amplifierGain(dbToGain(setup.amplifier.gainDb)),
          m_microphoneVoltsPerPascal(setup.microphone.sensitivityMvPerPa * 1e-3 *
                                     dbToGain(setup.microphone.preampGainDb)) {
        require(setup.converter.outputFullScaleVolts > 0 && setup.converter.inputFullScaleVolts > 0,
                "converter full-scale volts must be > 0");
        switch (setup.position) {
        case AdapterPosition::AE:
            validate(setup.twoPort);
            break;
        case AdapterPosition::Z:
            require(setup.Rv > 0, "Rv must be > 0");
            if (setup.load.kind == LoadKind::Driver) {
                m_driver = driverMechanics(setup.load.driver);
            } else {
                const RlcNetwork& n = setup.load.rlc;
                require(n.R >= 0 && n.L >= 0 && n.C >= 0, "R, L and C must not be negative");
            }
            break;
        case AdapterPosition::Acoustic:
            require(setup.microphone.distance > 0, "microphone distance must be > 0");
            validate(setup.crossover);
            m_driver = driverMechanics(setup.load.driver);
            break;
        }
    }

    Route route(int output, int input) const {
        require((output == 1 || output == 2) && (input == 1 || input == 2),
                "outputs and inputs are numbered 1 and 2");
        if (output != 1) {
            return Route::None;
        }
        int deviceInput = 2;
        if (m_setup.position == AdapterPosition::Acoustic && m_setup.microphone.onLeftInput) {
            deviceInput = 1;
        }
        return input == deviceInput ? Route::DeviceUnderTest : Route::Reference;
    }

    // The device-under-test path in digits per digit at f > 0 Hz.
    Complex deviceUnderTest(double f) const {
        const double w = kTwoPi * f;
        switch (m_setup.position) {
        case AdapterPosition::AE: {
            const double amplifier = m_setup.amplifier.inAePath ? m_amplifierGain : 1.0;
            return m_scale * amplifier * twoPortAt(m_setup.twoPort, f);
        }
        case AdapterPosition::Z:
            return m_scale * divider(w);
        case AdapterPosition::Acoustic:
            // The amplifier's output volts per output volt drive the driver.
            return m_scale * m_microphoneVoltsPerPascal * capsule(f) *
                   crossoverAt(m_setup.crossover, f) *
                   pressure(*m_driver, w, m_amplifierGain, m_setup.microphone.distance);
        }
        return 0.0;
    }

    // Any frequency: the DC value is the limit (real), negative frequencies the conjugate.
    Complex at(int output, int input, double f) const {
        switch (route(output, input)) {
        case Route::None:
            return 0.0;
        case Route::Reference:
            return m_scale * coupling(f);
        case Route::DeviceUnderTest:
            break;
        }
        if (f == 0.0) {
            return deviceUnderTest(kDcProbeHz).real() * coupling(f);
        }
        return (f > 0 ? deviceUnderTest(f) : std::conj(deviceUnderTest(-f))) * coupling(f);
    }

    // The converter's own response: its AC coupling (none when the corner is 0), its roll-off
    // and its tilt. The tilt is taken at 1 Hz below 1 Hz, so DC stays finite.
    Complex coupling(double f) const {
        const Converter& c = m_setup.converter;
        Complex h = 1.0;
        if (c.dcBlockHz > 0.0) {
            const Complex s(0.0, f / c.dcBlockHz);
            h *= s / (1.0 + s);
        }
        if (c.rollOffHz > 0.0) {
            h /= Complex(1.0, f / c.rollOffHz);
        }
        if (c.tiltDbPerDecade != 0.0) {
            h *= std::pow(std::max(std::abs(f), 1.0) / 1000.0, c.tiltDbPerDecade / 20.0);
        }
        return h;
    }

private:
    // The microphone capsule's shelf: (1 + s/w1) / (1 + s/w2) with w2 = g w1, g its gain far
    // above the corner.
    Complex capsule(double f) const {
        const Microphone& m = m_setup.microphone;
        if (m.shelfDb == 0.0) {
            return 1.0;
        }
        const double g = dbToGain(m.shelfDb);
        const Complex s(0.0, f / m.shelfHz);
        return (1.0 + s) / (1.0 + s / g);
    }

    // V(load) / V(output) in the Z position: Rv and the load divide the voltage.
    Complex divider(double w) const {
        const Load& load = m_setup.load;
        if (load.kind == LoadKind::Driver) {
            const Complex z = electricalImpedance(*m_driver, w, mechanicalImpedance(*m_driver, w));
            return z / (m_setup.Rv + z);
        }
        if (load.rlc.parallel) {
            // Through the admittance, so that an open (Y = 0) or a shorted network needs no
            // infinity.
            return 1.0 / (1.0 + m_setup.Rv * parallelAdmittance(load.rlc, w));
        }
        const Complex z = seriesImpedance(load.rlc, w);
        return z / (m_setup.Rv + z);
    }

    BenchSetup m_setup;
    double m_scale;         // digits in per digit out for a wire: output volts per digit / input's
    double m_amplifierGain; // V/V
    double m_microphoneVoltsPerPascal; // with the preamp
    std::optional<DriverMechanics> m_driver;
};

// --- Real FFT -------------------------------------------------------------------------------

// e^(-i 2 pi k / size) for k = 0 .. size/4 (all RealFft needs), built once per size for the
// life of the program.
const std::vector<Complex>& realFftTwiddles(std::size_t size) {
    struct Slot {
        std::once_flag once;
        std::vector<Complex> twiddles;
    };
    static std::array<Slot, 22> slots;
    Slot& slot = slots[static_cast<std::size_t>(std::countr_zero(size))];
    std::call_once(slot.once, [&] {
        slot.twiddles.resize(size / 4 + 1);
        for (std::size_t k = 0; k <= size / 4; ++k) {
            slot.twiddles[k] =
                std::polar(1.0, -kTwoPi * static_cast<double>(k) / static_cast<double>(size));
        }
    });
    return slot.twiddles;
}

// In-place FFT of a real sequence through a complex FFT of half its size. The buffer holds
// size/2 + 1 complex values: before forward() its first size/2 values carry the samples in
// pairs (x[2n] as real, x[2n+1] as imaginary value, see samplesOf()); after it, bins 0 ..
// size/2. inverse() turns such bins (bins 0 and size/2 real) back into samples, unscaled
// (size x the sequence), the same convention as ComplexFft. In place, so that a whole run
// needs no scratch of its own: fresh memory is the dominant cost of a short simulation.
class RealFft {
public:
    explicit RealFft(std::size_t size)
        : m_size(size), m_half(size / 2), m_twiddles(realFftTwiddles(size)) {}

    std::size_t size() const { return m_size; }
    std::size_t bins() const { return m_size / 2 + 1; }

    void forward(std::span<Complex> data) const {
        const std::size_t h = m_size / 2;
        m_half.forward(data.first(h));
        // Bins k and h - k come from the same two values: with E the spectrum of the even
        // samples and O that of the odd ones, X[k] = E + W^k O and X[h-k] = conj(E - W^k O).
        const Complex z0 = data[0];
        data[0] = z0.real() + z0.imag();
        data[h] = z0.real() - z0.imag();
        for (std::size_t k = 1; k <= h / 2; ++k) {
            const Complex a = data[k];
            const Complex b = std::conj(data[h - k]);
            const Complex even = 0.5 * (a + b);
            const Complex oddTimesI = 0.5 * (a - b);
            const Complex w = m_twiddles[k];
            // W^k O with O = -i oddTimesI.
            const Complex t = Complex(w.imag(), -w.real()) * oddTimesI;
            data[h - k] = std::conj(even - t);
            data[k] = even + t;
        }
    }

    void inverse(std::span<Complex> data) const {
        const std::size_t h = m_size / 2;
        // The inverse of the above, scaled by 2 so that the half-size inverse ends at
        // size x the sequence.
        const double x0 = data[0].real();
        const double xh = data[h].real();
        data[0] = Complex(x0 + xh, x0 - xh);
        for (std::size_t k = 1; k <= h / 2; ++k) {
            const Complex a = data[k];
            const Complex b = std::conj(data[h - k]);
            const Complex sum = a + b;
            const Complex u = (a - b) * std::conj(m_twiddles[k]);
            data[h - k] = std::conj(sum) + Complex(0.0, 1.0) * std::conj(u);
            data[k] = sum + Complex(-u.imag(), u.real());
        }
        m_half.inverse(data.first(h));
    }

    // The real samples inside a buffer of bins(): complex values are pairs of doubles.
    static double* samplesOf(std::span<Complex> data) {
        return reinterpret_cast<double*>(data.data());
    }

private:
    std::size_t m_size;
    ComplexFft m_half;
    const std::vector<Complex>& m_twiddles;
};

// acc += a * b over `count` bins, in plain arithmetic (std::complex's operator* checks for
// NaN and keeps the loop from vectorising).
void multiplyAccumulate(const Complex* a, const Complex* b, Complex* acc, std::size_t count) {
    const double* x = reinterpret_cast<const double*>(a);
    const double* y = reinterpret_cast<const double*>(b);
    double* z = reinterpret_cast<double*>(acc);
    for (std::size_t k = 0; k < count; ++k) {
        const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
        z[2 * k] += xr * yr - xi * yi;
        z[2 * k + 1] += xr * yi + xi * yr;
    }
}

// --- Streaming convolution ------------------------------------------------------------------

// The FIR cut into partitions of kPartition taps, each as the spectrum of a 2 kPartition FFT
// (zero-padded), for uniformly partitioned overlap-save.
struct PartitionedFir {
    static constexpr std::size_t kBins = kPartition + 1;

    std::size_t count = 0;            // partitions
    std::vector<Complex> spectra;     // count x kBins
    std::vector<double> headReversed; // taps 0 .. kPartition-1, last first

    explicit PartitionedFir(std::span<const double> fir) {
        const RealFft fft(2 * kPartition);
        count = fir.size() / kPartition;
        spectra.resize(count * kBins);
        for (std::size_t m = 0; m < count; ++m) {
            const std::span<Complex> spectrum = std::span(spectra).subspan(m * kBins, kBins);
            double* samples = RealFft::samplesOf(spectrum);
            std::copy_n(fir.begin() + static_cast<std::ptrdiff_t>(m * kPartition), kPartition,
                        samples);
            std::fill_n(samples + kPartition, kPartition, 0.0);
            fft.forward(spectrum);
        }
        headReversed.assign(fir.begin(), fir.begin() + kPartition);
        std::reverse(headReversed.begin(), headReversed.end());
    }
};

// Zero-latency streaming linear convolution with any block sizes. Output sample n of
// partition j is the tail (partitions 1.. of the FIR against earlier, complete input
// partitions: one spectrum sum per partition) plus the head (partition 0 against the last
// 2 kPartition input samples, the current partition zero beyond what has arrived). The head
// goes through an FFT when a partition completes or many samples arrive at once, else it is
// a direct dot product; both give the same values up to rounding.
class StreamConvolver {
public:
    explicit StreamConvolver(const PartitionedFir& fir)
        : m_fir(fir), m_fft(2 * kPartition), m_pair(2 * kPartition),
          m_history((fir.count > 1 ? fir.count - 1 : 0) * kBins), m_tailSpectrum(kBins),
          m_tail(kPartition), m_spectrum(kBins), m_product(kBins) {
        reset();
    }

    void reset() {
        std::fill(m_pair.begin(), m_pair.end(), 0.0);
        std::fill(m_history.begin(), m_history.end(), Complex{});
        std::fill(m_tailSpectrum.begin(), m_tailSpectrum.end(), Complex{});
        std::fill(m_tail.begin(), m_tail.end(), 0.0);
        m_tailValid = true;
        m_fill = 0;
        m_newest = 0;
    }

    void process(std::span<const double> in, std::span<double> out) {
        std::size_t done = 0;
        while (done < in.size()) {
            const std::size_t count = std::min(in.size() - done, kPartition - m_fill);
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(done), count,
                        m_pair.begin() + static_cast<std::ptrdiff_t>(kPartition + m_fill));
            const bool completes = m_fill + count == kPartition;
            if (!completes && count <= kDirectHeadMax) {
                directHead(count, out.subspan(done, count));
            } else {
                fftHead(count, out.subspan(done, count));
            }
            m_fill += count;
            done += count;
            if (completes) {
                advance();
            }
        }
    }

private:
    static constexpr std::size_t kBins = PartitionedFir::kBins;
    static constexpr double kInverseScale = 1.0 / static_cast<double>(2 * kPartition);

    void directHead(std::size_t count, std::span<double> out) {
        if (!m_tailValid) {
            std::copy(m_tailSpectrum.begin(), m_tailSpectrum.end(), m_product.begin());
            m_fft.inverse(m_product);
            const double* time = RealFft::samplesOf(m_product);
            for (std::size_t i = 0; i < kPartition; ++i) {
                m_tail[i] = time[kPartition + i] * kInverseScale;
            }
            m_tailValid = true;
        }
        const double* taps = m_fir.headReversed.data();
        for (std::size_t s = 0; s < count; ++s) {
            const std::size_t i = m_fill + s;
            // sum over k of h[k] x[n - k]: the window ends at the new sample (pair index
            // kPartition + i) and starts kPartition - 1 samples earlier.
            const double* x = m_pair.data() + i + 1;
            double sum = 0.0;
            for (std::size_t k = 0; k < kPartition; ++k) {
                sum += taps[k] * x[k];
            }
            out[s] = m_tail[i] + sum;
        }
    }

    void fftHead(std::size_t count, std::span<double> out) {
        // The rest of the current partition is still zero (cleared in advance()).
        std::copy(m_pair.begin(), m_pair.end(), RealFft::samplesOf(m_spectrum));
        m_fft.forward(m_spectrum);
        std::copy(m_tailSpectrum.begin(), m_tailSpectrum.end(), m_product.begin());
        multiplyAccumulate(m_spectrum.data(), m_fir.spectra.data(), m_product.data(), kBins);
        m_fft.inverse(m_product);
        const double* time = RealFft::samplesOf(m_product);
        for (std::size_t s = 0; s < count; ++s) {
            out[s] = time[kPartition + m_fill + s] * kInverseScale;
        }
    }

    // The current partition is complete and m_spectrum holds its pair's spectrum.
    void advance() {
        const std::size_t slots = m_fir.count - 1;
        std::fill(m_tailSpectrum.begin(), m_tailSpectrum.end(), Complex{});
        if (slots > 0) {
            m_newest = (m_newest + 1) % slots;
            std::copy(m_spectrum.begin(), m_spectrum.end(),
                      m_history.begin() + static_cast<std::ptrdiff_t>(m_newest * kBins));
            // Partition m of the FIR meets the pair that completed m - 1 partitions ago.
            for (std::size_t m = 1; m <= slots; ++m) {
                const std::size_t slot = (m_newest + slots - (m - 1)) % slots;
                multiplyAccumulate(m_history.data() + slot * kBins,
                                   m_fir.spectra.data() + m * kBins, m_tailSpectrum.data(), kBins);
            }
        }
        m_tailValid = slots == 0;
        std::copy(m_pair.begin() + kPartition, m_pair.end(), m_pair.begin());
        std::fill(m_pair.begin() + kPartition, m_pair.end(), 0.0);
        m_fill = 0;
    }

    const PartitionedFir& m_fir;
    RealFft m_fft;
    std::vector<double> m_pair;          // previous and current input partition
    std::vector<Complex> m_history;      // spectra of the last count-1 completed pairs (ring)
    std::vector<Complex> m_tailSpectrum; // this partition's output from earlier partitions
    std::vector<double> m_tail;          // the same in the time domain, when m_tailValid
    bool m_tailValid = true;
    std::vector<Complex> m_spectrum; // the current pair, transformed in place
    std::vector<Complex> m_product;  // output spectrum, then output samples in place
    std::size_t m_fill = 0;          // samples of the current partition received
    std::size_t m_newest = 0;        // ring slot of the latest completed pair
};

// --- Converter input stage ------------------------------------------------------------------

// Tables of Marsaglia and Tsang's ziggurat for the standard normal density (128 layers).
struct ZigguratTables {
    static constexpr double kTailStart = 3.442619855899; // r: where the base layer's tail begins
    static constexpr double kLayerArea = 9.91256303526217e-3;
    static constexpr double kTwo31 = 2147483648.0;

    std::array<std::int64_t, 128> k{}; // |hz| below k[i]: inside layer i's rectangle
    std::array<double, 128> w{};       // hz * w[i] is the candidate value
    std::array<double, 128> f{};       // density at the layers' edges

    ZigguratTables() {
        double d = kTailStart;
        double t = d;
        const double q = kLayerArea / std::exp(-0.5 * d * d);
        k[0] = static_cast<std::int64_t>(d / q * kTwo31);
        k[1] = 0;
        w[0] = q / kTwo31;
        w[127] = d / kTwo31;
        f[0] = 1.0;
        f[127] = std::exp(-0.5 * d * d);
        for (int i = 126; i >= 1; --i) {
            d = std::sqrt(-2.0 * std::log(kLayerArea / d + std::exp(-0.5 * d * d)));
            k[static_cast<std::size_t>(i + 1)] = static_cast<std::int64_t>(d / t * kTwo31);
            t = d;
            f[static_cast<std::size_t>(i)] = std::exp(-0.5 * d * d);
            w[static_cast<std::size_t>(i)] = d / kTwo31;
        }
    }
};

// Standard normal values, one per sample in sample order, so that any block split draws the
// same sequence. Ziggurat: one 64-bit draw per value in 99 % of cases (the polar or Box-Muller
// methods need a logarithm per pair, several times the cost for a 2 s stereo run). The layer
// comes from the low bits and the value from the high 32, so the two are independent.
class GaussianNoise {
public:
    void seed(std::uint64_t seed) { m_engine.seed(seed); }

    double next() {
        static const ZigguratTables tables;
        for (;;) {
            const std::uint64_t bits = m_engine();
            const auto layer = static_cast<std::size_t>(bits & 127u);
            const auto hz = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
            const double x = hz * tables.w[layer];
            if (std::abs(static_cast<std::int64_t>(hz)) < tables.k[layer]) {
                return x;
            }
            if (layer == 0) {
                return tail(hz > 0);
            }
            // The wedge beside the rectangle: accept under the density.
            const double y = tables.f[layer] + uniform() * (tables.f[layer - 1] - tables.f[layer]);
            if (y < std::exp(-0.5 * x * x)) {
                return x;
            }
        }
    }

private:
    // Marsaglia's tail method beyond r.
    double tail(bool positive) {
        constexpr double r = ZigguratTables::kTailStart;
        double x = 0.0, y = 0.0;
        do {
            x = -std::log(uniformOpen()) / r;
            y = -std::log(uniformOpen());
        } while (y + y < x * x);
        return positive ? r + x : -r - x;
    }

    // [0, 1) and (0, 1] from the top 53 bits: defined by the engine alone, not by a
    // library's distribution.
    double uniform() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
    double uniformOpen() { return 1.0 - uniform(); }

    std::mt19937_64 m_engine;
};

// Latency, noise, quantisation and clipping of one input. Stateful, so that blocks join up.
class InputStage {
public:
    InputStage(const Converter& c, const ExternalSource& external, int input)
        : m_toneAmplitude(external.frequencyHz > 0.0 && external.input == input
                              ? external.rmsDigits * std::numbers::sqrt2
                              : 0.0),
          m_toneStep(kTwoPi * external.frequencyHz / c.sampleRate),
          m_latency(static_cast<std::size_t>(c.latencySamples)),
          m_seed(c.seed + static_cast<std::uint64_t>(input) * kSeedOffset),
          m_noiseRms(c.noiseFloorDbfs > kOffDb ? kFullScaleDigits * dbToGain(c.noiseFloorDbfs)
                                               : 0.0),
          m_stepsPerDigit(c.bits == 24 ? 256.0 : 1.0), m_delay(m_latency) {
        reset();
    }

    void reset() {
        std::fill(m_delay.begin(), m_delay.end(), 0.0);
        m_delayPos = 0;
        m_noise.seed(m_seed);
        m_tonePhase = 0.0;
    }

    void run(std::span<const double> in, std::span<float> out) {
        // Rounds to nearest (ties to even) for |x| < 2^51: adding 1.5 x 2^52 leaves no
        // fraction bits. Cheaper than nearbyint per sample.
        constexpr double kRoundMagic = 6755399441055744.0;
        for (std::size_t t = 0; t < in.size(); ++t) {
            double v = in[t];
            if (m_latency > 0) {
                std::swap(v, m_delay[m_delayPos]);
                m_delayPos = m_delayPos + 1 == m_latency ? 0 : m_delayPos + 1;
            }
            if (m_noiseRms > 0) {
                v += m_noiseRms * m_noise.next();
            }
            if (m_toneAmplitude > 0) {
                v += m_toneAmplitude * std::sin(m_tonePhase);
                m_tonePhase = std::fmod(m_tonePhase + m_toneStep, kTwoPi);
            }
            v = std::clamp(v, kClipLow, kClipHigh) * m_stepsPerDigit;
            v = (v + kRoundMagic) - kRoundMagic;
            out[t] = static_cast<float>(v / m_stepsPerDigit);
        }
    }

private:
    // Golden-ratio increment: the inputs' generators never share a seed for nearby seeds.
    static constexpr std::uint64_t kSeedOffset = 0x9E3779B97F4A7C15ull;

    double m_toneAmplitude; // digits, peak of the outside tone on this input
    double m_toneStep;      // rad per sample
    double m_tonePhase = 0.0;
    std::size_t m_latency;
    std::uint64_t m_seed;
    double m_noiseRms;      // digits
    double m_stepsPerDigit; // 1 (16 bit) or 256 (24 bit)
    std::vector<double> m_delay;
    std::size_t m_delayPos = 0;
    GaussianNoise m_noise;
};

// Scratch of whole runs, kept per thread across simulators: a measurement builds a new
// simulator for every run, and on the virtual machines this runs on the first touch of fresh
// memory (page faults) costs as much as the FFTs of a 2 s run. Workspaces above kKeptBins
// are released after the run, so a thread keeps at most 3 x 4 MiB.
struct RunWorkspace {
    static constexpr std::size_t kKeptBins = std::size_t{1} << 18;

    // Output 1 as is and distorted, each then as its spectrum.
    std::array<std::vector<Complex>, 2> signalSpectra;
    std::vector<Complex> resultSpectrum; // a path's FIR, its spectrum, then the path's output

    static RunWorkspace& forThisThread() {
        thread_local RunWorkspace workspace;
        return workspace;
    }

    void trim() {
        for (std::vector<Complex>* buffer :
             {&signalSpectra[0], &signalSpectra[1], &resultSpectrum}) {
            if (buffer->capacity() > kKeptBins) {
                *buffer = {};
            }
        }
    }
};

// A FIR cut before a resonance has died away reads off between its bins (time aliasing: a
// driver of Qms 30 at 42 Hz read its impedance up to 3 % off at 48 kHz). A driver's mechanical
// resonance decays at least with 2 (Mms + added mass) / Rms (no electrical damping, the Z
// position's current drive); the FIR holds kRingingTimeConstants of them, up to kMaxFirSeconds.
constexpr double kRingingTimeConstants = 10.0;
constexpr double kMaxFirSeconds = 8.0;

double ringingSeconds(const BenchSetup& setup) {
    if (setup.load.kind != LoadKind::Driver && setup.position != AdapterPosition::Acoustic) {
        return 0.0;
    }
    const DriverMechanics m = driverMechanics(setup.load.driver);
    return std::min(kRingingTimeConstants * 2.0 * m.Mms / m.Rms, kMaxFirSeconds);
}

std::size_t firLength(int sampleRate, double ringing) {
    const double seconds = std::max(kMinFirSeconds, ringing);
    const auto wanted = static_cast<std::size_t>(std::ceil(seconds * sampleRate));
    return std::max(kMinFirTaps, std::bit_ceil(wanted));
}

} // namespace

// --- Analytic truth -------------------------------------------------------------------------

Complex loadImpedance(const Load& load, double f) {
    const double w = kTwoPi * f;
    if (load.kind == LoadKind::Driver) {
        const DriverMechanics m = driverMechanics(load.driver);
        return electricalImpedance(m, w, mechanicalImpedance(m, w));
    }
    if (!load.rlc.parallel) {
        return seriesImpedance(load.rlc, w);
    }
    const Complex y = parallelAdmittance(load.rlc, w);
    if (y == Complex{}) {
        return std::numeric_limits<double>::infinity(); // nothing connected
    }
    return 1.0 / y;
}

Complex twoPortResponse(const TwoPort& twoPort, double f) {
    validate(twoPort);
    return twoPortAt(twoPort, f);
}

DriverTruth driverTruth(const DriverParameters& driver) {
    const DriverMechanics m = driverMechanics(driver);
    DriverTruth t{};
    t.Mms = m.Mms;
    t.Cms = m.Cms;
    t.Rms = m.Rms;
    t.Bl = std::sqrt(m.BlSquared);
    t.Vas = m.Vas;
    t.fs = 1.0 / (kTwoPi * std::sqrt(m.Mms * m.Cms));
    const double ws = kTwoPi * t.fs;
    t.Qms = ws * m.Mms / m.Rms;
    t.Qes = ws * m.Mms * m.Re / m.BlSquared;
    t.Qts = t.Qms * t.Qes / (t.Qms + t.Qes);
    return t;
}

Complex driverPressure(const DriverParameters& driver, double f, double volts, double distance) {
    return pressure(driverMechanics(driver), kTwoPi * f, volts, distance);
}

double driverSplDb(const DriverParameters& driver, double f) {
    return 20.0 * std::log10(std::abs(driverPressure(driver, f, kSplVolts, kSplDistance)) /
                             kReferencePressure);
}

// The routing of the virtual adapter, in digits per digit (output digits -> volts at
// outputFullScaleVolts / 32767 per digit; volts -> input digits at 32767 / inputFullScaleVolts):
//
//   position   input 1                           input 2
//   AE         output 1 (reference)              two-port (x amplifier gain if inAePath)
//   Z          output 1: the voltage before Rv   Z / (Rv + Z): the voltage across the load
//   Acoustic   microphone if onLeftInput,        the other one of the two
//              else output 1 (reference)
//
// Every input, reference or not, carries the converter's response (AC coupling, roll-off,
// tilt); the microphone path carries the capsule's shelf as well.
// Only output 1 drives the adapter; every path from output 2 is 0 (on the real adapter it
// carries the same signal and is not connected). In Acoustic the crossover filter (if any) feeds
// the amplifier (gainDb, zero output impedance), which drives load.driver whatever load.kind says,
// and the microphone (sensitivity, preamp gain) sits on axis at microphone.distance. At f = 0 the
// limit is returned (real); negative frequencies give the conjugate. Throws std::invalid_argument
// for channels other than 1 and 2 or parameters that make no device.
Complex benchResponse(const BenchSetup& setup, int output, int input, double f) {
    return ResponseModel(setup).at(output, input, f);
}

// --- Simulator ------------------------------------------------------------------------------

// How a simulated run is built (the numbers the rest of the program may rely on):
// - Every connected input (reference or device under test; see benchResponse) is an FIR of N
//   taps, N = the power of two >= 0.5 s at the sample rate and >= 16384 (32768 at 44.1 and
//   48 kHz, 65536 at 96 kHz, 131072 at 192 kHz): benchResponse sampled at the N bins
//   k * rate / N (DC as the limit), times the converter's band limit (flat to 0.46 x rate,
//   then smoothly to 0 at Nyquist) and its delay of kConverterDelaySamples = 128 samples,
//   inverse transformed. Below the band limit the recorded responses match benchResponse
//   within about 0.01 dB; ratios of the two inputs match it exactly there (same delay).
// - So a recording lags playback by latencySamples + 128 samples on both inputs: with latency
//   0 an impulse on output 1 appears on the reference input at sample 128.
// - process() convolves the whole run in one FFT (the next power of two >= length + N - 1);
//   runs too long for that (over 2^21 samples with the FIR) go through the streaming path.
//   processBlock() uses uniformly partitioned overlap-save (1024-sample partitions) without
//   added delay. The two agree to about 1e-9 digits before quantisation.
// - The amplifier's harmonics distort output 1 before the linear path, in digits:
//   y = x + sum_k h_k A (T_k(x / A) - T_k(0)), A = 32767, h_k = 10^(dB/20), T_k Chebyshev.
//   The amplifier's gain belongs to the linear path, so this equals distorting after the gain
//   with A scaled by it. Subtracting T_k(0) keeps silence silent (even orders would otherwise
//   add a DC offset at rest). Applied in Acoustic, and in AE when amplifier.inAePath; never to
//   a reference input.
// - Then per input: latency (input t = processed t - latencySamples, zeros before), Gaussian
//   noise of RMS 32767 x 10^(noiseFloorDbfs / 20) digits (re the full-scale peak; -90 dBFS is
//   1.04 digits RMS) from std::mt19937_64 seeded with converter.seed + input x 0x9E37..7C15,
//   clipping to [-32768, 32767], rounding to whole digits (16 bit) or 1/256 digit (24 bit).
//   Levels at or below -200 dB (the default) mean no noise and no harmonic.
// - process() always starts from the reset state and leaves the stream untouched, so it gives
//   the same recording every time; processBlock() continues the stream that the constructor
//   or reset() started, with the same noise sequence as process().
struct BenchSimulator::Impl {
    struct InputPath {
        Route route = Route::None;
        bool distorted = false;                     // fed by the amplifier's distorted signal
        std::vector<double> fir;                    // connected paths
        std::unique_ptr<PartitionedFir> partitions; // built on the first block
        std::unique_ptr<StreamConvolver> stream;
    };

    Converter converter;
    ExternalSource external; // outside tone added at the inputs
    std::size_t firTaps = 0;
    std::array<double, 6> harmonics{}; // h_k of k = 2 .. 7, linear
    bool distorts = false;
    std::array<InputPath, 2> paths;
    struct FirSpectrum {
        std::size_t size = 0; // of the transform; 0: none yet
        std::vector<Complex> bins;
    };
    std::array<FirSpectrum, 2> firSpectra; // whole runs: each path's FIR transformed

    // Streaming.
    std::array<InputStage, 2> stages;
    std::array<std::vector<double>, 2> chunkDrive; // output 1 as is, and distorted
    std::array<std::vector<double>, 2> chunkResult;

    explicit Impl(const BenchSetup& setup)
        : converter(setup.converter),
          external(setup.external), stages{InputStage(setup.converter, setup.external, 1),
                                           InputStage(setup.converter, setup.external, 2)},
          chunkDrive{std::vector<double>(kStreamChunk), std::vector<double>(kStreamChunk)},
          chunkResult{std::vector<double>(kStreamChunk), std::vector<double>(kStreamChunk)} {
        require(converter.bits == 16 || converter.bits == 24, "converter bits must be 16 or 24");
        require(converter.sampleRate > 0, "sample rate must be > 0");
        require(converter.latencySamples >= 0, "latency must not be negative");
        firTaps = firLength(converter.sampleRate, ringingSeconds(setup));
        require(firTaps <= 2 * ComplexFft::kMaxSize, "sample rate too high for the FIR");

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

    // The band limit's gain at f / sample rate: 1 up to kBandLimitStart, then a quintic
    // smoothstep (continuous up to the second derivative, so its pre-ringing dies out within
    // the converter delay) down to 0 at Nyquist.
    static double bandLimit(double normalised) {
        if (normalised <= kBandLimitStart) {
            return 1.0;
        }
        const double x = std::min(1.0, (normalised - kBandLimitStart) / (0.5 - kBandLimitStart));
        return 1.0 - x * x * x * (10.0 + x * (-15.0 + 6.0 * x));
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
        std::vector<Complex>& spectrum = work.resultSpectrum;
        spectrum.resize(n / 2 + 1);
        for (std::size_t k = 0; k <= n / 2; ++k) {
            const double normalised = static_cast<double>(k) / static_cast<double>(n);
            spectrum[k] = model.at(1, input, static_cast<double>(k) * binHz) *
                          bandLimit(normalised) * delay[k % period];
        }
        spectrum[n / 2] = spectrum[n / 2].real(); // 0 after the band limit; real in any case
        RealFft(n).inverse(spectrum);
        const double* samples = RealFft::samplesOf(spectrum);
        std::vector<double> fir(n);
        for (std::size_t t = 0; t < n; ++t) {
            fir[t] = samples[t] / static_cast<double>(n);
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
        if (size > 2 * ComplexFft::kMaxSize) {
            runWholeStreamed(out1, in1, in2);
            return;
        }
        const RealFft fft(size);
        RunWorkspace& work = RunWorkspace::forThisThread();
        std::array<InputStage, 2> fresh{InputStage(converter, external, 1),
                                        InputStage(converter, external, 2)};
        const std::array<std::span<float>, 2> inputs{in1, in2};
        std::array<bool, 2> transformed{};
        for (std::size_t p = 0; p < paths.size(); ++p) {
            const InputPath& path = paths[p];
            if (path.route == Route::None) {
                std::fill(chunkResult[p].begin(), chunkResult[p].end(), 0.0);
                for (std::size_t start = 0; start < length; start += kStreamChunk) {
                    const std::size_t count = std::min(kStreamChunk, length - start);
                    fresh[p].run(std::span(chunkResult[p].data(), count),
                                 inputs[p].subspan(start, count));
                }
                continue;
            }
            const std::size_t variant = path.distorted ? 1 : 0;
            std::vector<Complex>& signal = work.signalSpectra[variant];
            if (!transformed[variant]) {
                signal.resize(fft.bins());
                double* samples = RealFft::samplesOf(signal);
                drive(out1, path.distorted, samples);
                std::fill(samples + length, samples + size, 0.0);
                fft.forward(signal);
                transformed[variant] = true;
            }
            work.resultSpectrum.resize(fft.bins());
            const std::vector<Complex>& firSpectrum = firSpectrumOf(p, fft);
            std::copy(firSpectrum.begin(), firSpectrum.end(), work.resultSpectrum.begin());
            multiplyScaled(signal, work.resultSpectrum, 1.0 / static_cast<double>(size));
            fft.inverse(work.resultSpectrum);
            fresh[p].run(std::span<const double>(RealFft::samplesOf(work.resultSpectrum), length),
                         inputs[p]);
        }
        work.trim();
        trimFirSpectra();
    }

    // The spectrum of path p's FIR zero-padded to the transform's size. Kept for the next run
    // of the same size (a sweep's points mostly share one), up to the workspace's size.
    const std::vector<Complex>& firSpectrumOf(std::size_t p, const RealFft& fft) {
        FirSpectrum& cached = firSpectra[p];
        if (cached.size != fft.size()) {
            cached.bins.resize(fft.bins());
            double* taps = RealFft::samplesOf(cached.bins);
            const std::vector<double>& fir = paths[p].fir;
            std::fill(std::copy(fir.begin(), fir.end(), taps), taps + fft.size(), 0.0);
            fft.forward(cached.bins);
            cached.size = fft.size();
        }
        return cached.bins;
    }

    void trimFirSpectra() {
        for (FirSpectrum& cached : firSpectra) {
            if (cached.bins.capacity() > RunWorkspace::kKeptBins) {
                cached = {};
            }
        }
    }

    // b = a * b * scale, bin by bin, in plain arithmetic (see multiplyAccumulate).
    static void multiplyScaled(std::span<const Complex> a, std::span<Complex> b, double scale) {
        const double* x = reinterpret_cast<const double*>(a.data());
        double* y = reinterpret_cast<double*>(b.data());
        for (std::size_t k = 0; k < a.size(); ++k) {
            const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
            y[2 * k] = (xr * yr - xi * yi) * scale;
            y[2 * k + 1] = (xr * yi + xi * yr) * scale;
        }
    }

    // Runs too long for one FFT: a fresh stream over the whole run.
    void runWholeStreamed(std::span<const float> out1, std::span<float> in1, std::span<float> in2) {
        std::array<InputStage, 2> fresh{InputStage(converter, external, 1),
                                        InputStage(converter, external, 2)};
        std::array<std::unique_ptr<StreamConvolver>, 2> owned;
        std::array<StreamConvolver*, 2> convolvers{};
        for (std::size_t p = 0; p < paths.size(); ++p) {
            if (paths[p].route != Route::None) {
                owned[p] = std::make_unique<StreamConvolver>(partitionsOf(paths[p]));
                convolvers[p] = owned[p].get();
            }
        }
        streamThrough(out1, in1, in2, fresh, convolvers);
    }

    const PartitionedFir& partitionsOf(InputPath& path) {
        if (!path.partitions) {
            path.partitions = std::make_unique<PartitionedFir>(path.fir);
        }
        return *path.partitions;
    }

    void ensureStream() {
        for (InputPath& path : paths) {
            if (path.route != Route::None && !path.stream) {
                path.stream = std::make_unique<StreamConvolver>(partitionsOf(path));
            }
        }
    }

    void streamThrough(std::span<const float> out1, std::span<float> in1, std::span<float> in2,
                       std::array<InputStage, 2>& inputStages,
                       const std::array<StreamConvolver*, 2>& convolvers) {
        const std::array<std::span<float>, 2> inputs{in1, in2};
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
                inputStages[p].run(result, inputs[p].subspan(start, count));
            }
        }
    }

    void resetStream() {
        for (InputPath& path : paths) {
            if (path.stream) {
                path.stream->reset();
            }
        }
        for (InputStage& stage : stages) {
            stage.reset();
        }
    }
};

namespace {

void checkSizes(std::span<const float> out1, std::span<const float> out2, std::span<float> in1,
                std::span<float> in2) {
    require(out2.size() == out1.size() && in1.size() == out1.size() && in2.size() == out1.size(),
            "outputs and inputs must have the same length");
}

} // namespace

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
    const std::array<StreamConvolver*, 2> convolvers{m_impl->paths[0].stream.get(),
                                                     m_impl->paths[1].stream.get()};
    m_impl->streamThrough(out1, in1, in2, m_impl->stages, convolvers);
}

} // namespace z5::audio::bench
