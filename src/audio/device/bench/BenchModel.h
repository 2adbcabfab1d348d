#pragma once

#include "audio/device/bench/BenchSetup.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace z5::audio::bench {

using Complex = std::complex<double>;

// The converter's own delay, samples: its anti-alias filtering (flat to 0.46 x the sample
// rate, zero at Nyquist) needs it to stay causal. Recordings lag playback by this plus the
// set latency.
inline constexpr std::size_t kConverterDelaySamples = 128;

// Physical constants of the acoustic path.
inline constexpr double kAirDensity = 1.204;   // kg/m^3 at 20 degC
inline constexpr double kSpeedOfSound = 343.0; // m/s

// The analytic truth of the bench, what measurements are compared with.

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
Complex benchResponse(const BenchSetup& setup, int output, int input, double f);

// Runs signals through the bench. Linear parts are applied as FIR filters designed from the
// exact frequency response (their impulse responses are long enough to decay), convolved
// linearly; the amplifier's harmonics in the time domain; then latency, noise, quantisation
// to the converter's resolution and clipping at full scale. Samples are digits (+-32767 full
// scale) as floats. One instance per run or stream; not thread-safe.
class BenchSimulator {
public:
    explicit BenchSimulator(const BenchSetup& setup);
    ~BenchSimulator();
    BenchSimulator(const BenchSimulator&) = delete;
    BenchSimulator& operator=(const BenchSimulator&) = delete;

    // A whole run: the two outputs in, the two inputs out (same length as the outputs).
    void process(std::span<const float> out1, std::span<const float> out2, std::span<float> in1,
                 std::span<float> in2);

    // Streaming: the same processing block by block (any block sizes); the concatenated
    // results equal those of process() on the concatenated outputs.
    void reset();
    void processBlock(std::span<const float> out1, std::span<const float> out2,
                      std::span<float> in1, std::span<float> in2);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace z5::audio::bench
