#pragma once

#include "audio/device/bench/BenchSetup.h"

#include <cmath>
#include <complex>
#include <optional>

namespace z5::audio::bench {

using Complex = std::complex<double>;

// Physical constants of the acoustic path.
inline constexpr double kAirDensity = 1.204;   // kg/m^3 at 20 degC
inline constexpr double kSpeedOfSound = 343.0; // m/s

// --- The analytic truth of the bench, what measurements are compared with ------------------

// Impedance of the load at f, Ohm.
Complex loadImpedance(const Load& load, double f);
// V2/V1 of the two-port at f.
Complex twoPortResponse(const TwoPort& twoPort, double f);
// Derived driver values with the added mass and the box included.
struct DriverTruth {
    double fs; // Hz, resonance as mounted (added mass, box)
    double Qms;
    double Qes;
    double Qts;
    double Mms; // kg, moving mass including the added mass
    double Cms; // m/N, suspension compliance (box in series when present)
    double Rms; // kg/s
    double Bl;  // T m
    double Vas; // m^3 of the bare driver
};
DriverTruth driverTruth(const DriverParameters& driver);
// Complex on-axis sound pressure (Pa) at `distance` metres for `volts` at the terminals, half
// space radiation, including the time of flight.
Complex driverPressure(const DriverParameters& driver, double f, double volts, double distance);
// On-axis SPL in dB re 20 uPa at 1 m for 2.83 V.
double driverSplDb(const DriverParameters& driver, double f);

// Transfer of the whole bench from output `output` (1 or 2) to input `input` (1 or 2), in
// digits per digit, at f: adapter, load or two-port, amplifier gain, acoustic path,
// microphone and converter scaling. Latency, noise, quantisation and the amplifier's
// harmonics are not part of it.
//
// The routing of the virtual adapter (output digits -> volts at outputFullScaleVolts / 32767
// per digit; volts -> input digits at 32767 / inputFullScaleVolts):
//
//   position   input 1                           input 2
//   AE         output 1 (reference)              two-port (x amplifier gain if inAePath)
//   Z          output 1: the voltage before Rv   Z / (Rv + Z): the voltage across the load
//   Acoustic   microphone if onLeftInput,        the other one of the two
//              else output 1 (reference)
//
// Every input, reference or not, carries the converter's response (AC coupling, roll-off,
// tilt); the microphone path carries the capsule's shelf as well. Only output 1 drives the
// adapter; every path from output 2 is 0 (on the real adapter it carries the same signal and
// is not connected). In Acoustic the crossover filter (if any) feeds the amplifier (gainDb,
// zero output impedance), which drives load.driver whatever load.kind says, and the microphone
// (sensitivity, preamp gain) sits on axis at microphone.distance. With a reflection
// (microphone.reflectionPathMetres > 0) it hears the direct sound plus its delayed copy:
// H = H_direct (1 + g e^(-j 2 pi f D / c)), g = 10^(reflectionLevelDb / 20), D the extra path,
// c = kSpeedOfSound; a notch where the copy arrives half a period late (f = c / 2D, 3c / 2D,
// ...) of 20 log10(1 - g) dB, a peak of 20 log10(1 + g) dB between. At f = 0 the limit is
// returned (real); negative frequencies give the conjugate. Throws std::invalid_argument for
// channels other than 1 and 2 or parameters that make no device.
Complex benchResponse(const BenchSetup& setup, int output, int input, double f);

// --- What the simulator builds on ----------------------------------------------------------

// Throws std::invalid_argument("bench: " + what) unless `condition`.
void requireSetup(bool condition, const char* what);

inline double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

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
// Throws std::invalid_argument for parameters that make no driver.
DriverMechanics driverMechanics(const DriverParameters& d);

// What feeds an input. Only output 1 drives anything (see benchResponse).
enum class Route {
    None,            // nothing: the input records silence (plus noise)
    Reference,       // output 1 itself, converter scaling only
    DeviceUnderTest, // output 1 through the adapter and the device under test
};

// The analytic bench with everything derived once, so that sampling a response at thousands
// of frequencies costs little. benchResponse() is ResponseModel(setup).at(...). The
// constructor throws std::invalid_argument for parameters that make no device.
class ResponseModel {
public:
    explicit ResponseModel(const BenchSetup& setup);

    Route route(int output, int input) const;
    // Any frequency: the DC value is the limit (real), negative frequencies the conjugate.
    Complex at(int output, int input, double f) const;

private:
    Complex deviceUnderTest(double f) const;
    Complex coupling(double f) const;
    Complex capsule(double f) const;
    Complex reflection(double f) const;
    Complex divider(double w) const;

    BenchSetup m_setup;
    double m_scale;         // digits in per digit out for a wire: output volts per digit / input's
    double m_amplifierGain; // V/V
    double m_microphoneVoltsPerPascal; // with the preamp
    double m_reflectionGain;           // the reflection's pressure re the direct sound's; 0: none
    std::optional<DriverMechanics> m_driver;
};

// How long (s) the bench's impulse response lasts, what its FIR must hold: a driver's
// mechanical resonance decays at least with 2 (Mms + added mass) / Rms (no electrical damping,
// the Z position's current drive), kRingingTimeConstants of them; in the Acoustic position the
// sound starts only after its time of flight, the reflection's when there is one
// ((distance + reflectionPathMetres) / kSpeedOfSound), which adds to it. At most
// kMaxRingingSeconds. 0 without a driver.
inline constexpr double kRingingTimeConstants = 10.0;
inline constexpr double kMaxRingingSeconds = 8.0;
double ringingSeconds(const BenchSetup& setup);

} // namespace z5::audio::bench
