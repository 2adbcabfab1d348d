#include "audio/device/bench/BenchPhysics.h"

#include <algorithm>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace z5::audio::bench {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kReferencePressure = 20e-6; // Pa, 0 dB SPL
constexpr double kSplVolts = 2.83;           // V, 1 W into 8 Ohm
constexpr double kSplDistance = 1.0;         // m
// The DC value of a response is its limit, taken at this frequency (Hz): at exactly 0 Hz a
// capacitor or the driver's suspension divides by zero.
constexpr double kDcProbeHz = 1e-6;

// --- Driver ---------------------------------------------------------------------------------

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
    requireSetup(t.highPassOrder >= 0 && t.highPassOrder <= 2 && t.lowPassOrder >= 0 &&
                     t.lowPassOrder <= 2,
                 "two-port filter orders must be 0, 1 or 2");
    requireSetup(t.highPassOrder == 0 || t.highPassHz > 0, "two-port high-pass needs a corner > 0");
    requireSetup(t.lowPassOrder == 0 || t.lowPassHz > 0, "two-port low-pass needs a corner > 0");
    requireSetup(!t.rcNetwork || (t.rcR >= 0 && t.rcC >= 0), "two-port RC must not be negative");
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
    requireSetup(c.order >= 0 && c.order <= 8, "crossover order must be 0 .. 8");
    requireSetup(c.order == 0 || c.cornerHz > 0, "crossover needs a corner > 0");
    requireSetup(!c.linkwitzRiley || c.order % 2 == 0,
                 "a Linkwitz-Riley crossover has an even order");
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

} // namespace

void requireSetup(bool condition, const char* what) {
    if (!condition) {
        throw std::invalid_argument(std::string("bench: ") + what);
    }
}

DriverMechanics driverMechanics(const DriverParameters& d) {
    requireSetup(d.Re > 0 && d.fs > 0 && d.Qms > 0 && d.Qes > 0 && d.Sd > 0,
                 "driver needs Re, fs, Qms, Qes and Sd > 0");
    requireSetup(d.Mms > 0 || d.Vas > 0, "driver needs Mms or Vas > 0");
    requireSetup(d.Le >= 0 && d.addedMass >= 0 && d.boxVolume >= 0,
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

// --- Response model -------------------------------------------------------------------------

ResponseModel::ResponseModel(const BenchSetup& setup)
    : m_setup(setup),
      m_scale(setup.converter.outputFullScaleVolts / setup.converter.inputFullScaleVolts),
      m_amplifierGain(dbToGain(setup.amplifier.gainDb)),
      m_microphoneVoltsPerPascal(setup.microphone.sensitivityMvPerPa * 1e-3 *
                                 dbToGain(setup.microphone.preampGainDb)),
      m_reflectionGain(setup.microphone.reflectionPathMetres > 0
                           ? dbToGain(setup.microphone.reflectionLevelDb)
                           : 0.0) {
    requireSetup(setup.converter.outputFullScaleVolts > 0 &&
                     setup.converter.inputFullScaleVolts > 0,
                 "converter full-scale volts must be > 0");
    switch (setup.position) {
    case AdapterPosition::AE:
        validate(setup.twoPort);
        break;
    case AdapterPosition::Z:
        requireSetup(setup.Rv > 0, "Rv must be > 0");
        if (setup.load.kind == LoadKind::Driver) {
            m_driver = driverMechanics(setup.load.driver);
        } else {
            const RlcNetwork& n = setup.load.rlc;
            requireSetup(n.R >= 0 && n.L >= 0 && n.C >= 0, "R, L and C must not be negative");
        }
        break;
    case AdapterPosition::Acoustic:
        requireSetup(setup.microphone.distance > 0, "microphone distance must be > 0");
        requireSetup(setup.microphone.reflectionPathMetres >= 0 &&
                         setup.microphone.reflectionPathMetres <= kMaxReflectionPathMetres,
                     "reflection path must be 0 .. 50 m");
        requireSetup(setup.microphone.reflectionLevelDb >= kMinReflectionLevelDb &&
                         setup.microphone.reflectionLevelDb <= kMaxReflectionLevelDb,
                     "reflection level must be -60 .. 0 dB");
        validate(setup.crossover);
        m_driver = driverMechanics(setup.load.driver);
        break;
    }
}

Route ResponseModel::route(int output, int input) const {
    requireSetup((output == 1 || output == 2) && (input == 1 || input == 2),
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
Complex ResponseModel::deviceUnderTest(double f) const {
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
        return m_scale * m_microphoneVoltsPerPascal * capsule(f) * reflection(f) *
               crossoverAt(m_setup.crossover, f) *
               pressure(*m_driver, w, m_amplifierGain, m_setup.microphone.distance);
    }
    return 0.0;
}

Complex ResponseModel::at(int output, int input, double f) const {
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
Complex ResponseModel::coupling(double f) const {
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

// The microphone capsule's shelf: (1 + s/w1) / (1 + s/w2) with w2 = g w1, g its gain far
// above the corner.
Complex ResponseModel::capsule(double f) const {
    const Microphone& m = m_setup.microphone;
    if (m.shelfDb == 0.0) {
        return 1.0;
    }
    const double g = dbToGain(m.shelfDb);
    const Complex s(0.0, f / m.shelfHz);
    return (1.0 + s) / (1.0 + s / g);
}

// The direct sound plus its reflection, re the direct sound: 1 + g e^(-jw D / c), the copy
// D / c later.
Complex ResponseModel::reflection(double f) const {
    if (m_reflectionGain == 0.0) {
        return 1.0;
    }
    const double delay = m_setup.microphone.reflectionPathMetres / kSpeedOfSound;
    return 1.0 + m_reflectionGain * std::polar(1.0, -kTwoPi * f * delay);
}

// V(load) / V(output) in the Z position: Rv and the load divide the voltage.
Complex ResponseModel::divider(double w) const {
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

double ringingSeconds(const BenchSetup& setup) {
    if (setup.load.kind != LoadKind::Driver && setup.position != AdapterPosition::Acoustic) {
        return 0.0;
    }
    const DriverMechanics m = driverMechanics(setup.load.driver);
    double flight = 0.0;
    if (setup.position == AdapterPosition::Acoustic) {
        const Microphone& mic = setup.microphone;
        flight = (mic.distance + std::max(mic.reflectionPathMetres, 0.0)) / kSpeedOfSound;
    }
    return std::min(flight + kRingingTimeConstants * 2.0 * m.Mms / m.Rms, kMaxRingingSeconds);
}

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

Complex benchResponse(const BenchSetup& setup, int output, int input, double f) {
    return ResponseModel(setup).at(output, input, f);
}

} // namespace z5::audio::bench
