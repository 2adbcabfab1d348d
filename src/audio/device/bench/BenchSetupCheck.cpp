/*
 * Repairs a bench set-up before it is simulated. correctBenchSetup checks the load, driver,
 * two-port, microphone and converter values one by one. Each check goes to a Corrector along with
 * the matching field of a default-constructed BenchSetup and an acceptance test. The Corrector
 * overwrites each refused field with that default and appends its name, old value and replacement
 * to the caller's vector. describe turns one such record into a message for the user.
 */
#include "audio/device/bench/BenchSetupCheck.h"

#include "audio/device/bench/VirtualBench.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace z5::audio::bench {

namespace {

// Collects the corrections; the defaults are those of BenchSetup, which the program's settings
// share for every value checked here.
class Corrector {
public:
    explicit Corrector(std::vector<BenchCorrection>& out) : m_out(out) {}

    // `accepted` is worked out by the caller before the call, so a floating-point field is also
    // refused here when it is not finite: an Rv of +infinity passes `s.Rv > 0` but fails
    // std::isfinite and falls back to the default. A NaN already fails every comparison made by
    // the callers.
    template <typename T> void require(const char* name, T& field, T fallback, bool accepted) {
        if constexpr (std::is_floating_point_v<T>) {
            accepted = accepted && std::isfinite(field);
        }
        if (accepted) {
            return;
        }
        // The record keeps the value as it was before the replacement; the integer fields (bits,
        // sample rate, filter orders, latency) are widened to double for it.
        m_out.push_back({name, static_cast<double>(field), static_cast<double>(fallback)});
        field = fallback;
    }

private:
    std::vector<BenchCorrection>& m_out;
};

std::string numberText(double value) {
    std::array<char, 32> buffer{};
    // std::to_chars without a format gives the shortest text that reads back as the same double,
    // so 2 prints as "2" rather than "2.000000"; if it fails, the number shows as "?".
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string("?");
}

} // namespace

std::vector<BenchCorrection> correctBenchSetup(BenchSetup& s) {
    const BenchSetup d;
    std::vector<BenchCorrection> corrections;
    Corrector c(corrections);

    c.require("Rv", s.Rv, d.Rv, s.Rv > 0);
    RlcNetwork& rlc = s.load.rlc;
    c.require("RLC R", rlc.R, d.load.rlc.R, rlc.R >= 0);
    c.require("RLC L", rlc.L, d.load.rlc.L, rlc.L >= 0);
    c.require("RLC C", rlc.C, d.load.rlc.C, rlc.C >= 0);

    DriverParameters& driver = s.load.driver;
    const DriverParameters& dd = d.load.driver;
    c.require("Driver Re", driver.Re, dd.Re, driver.Re > 0);
    c.require("Driver Le", driver.Le, dd.Le, driver.Le >= 0);
    c.require("Driver fs", driver.fs, dd.fs, driver.fs > 0);
    c.require("Driver Qms", driver.Qms, dd.Qms, driver.Qms > 0);
    c.require("Driver Qes", driver.Qes, dd.Qes, driver.Qes > 0);
    // Vas is corrected before the Mms test below reads it, so a NaN Vas is already the default
    // when deciding whether Mms may be 0.
    c.require("Driver Vas", driver.Vas, dd.Vas, driver.Vas >= 0);
    // The moving mass comes from Mms, or from Vas when Mms is 0.
    c.require("Driver Mms", driver.Mms, dd.Mms, driver.Mms > 0 || driver.Vas > 0);
    c.require("Driver Sd", driver.Sd, dd.Sd, driver.Sd > 0);
    c.require("Driver added mass", driver.addedMass, dd.addedMass, driver.addedMass >= 0);
    c.require("Driver box volume", driver.boxVolume, dd.boxVolume, driver.boxVolume >= 0);

    TwoPort& two = s.twoPort;
    const TwoPort& dt = d.twoPort;
    // Any finite gain is accepted; only a non-finite one is replaced.
    c.require("Two-port gain", two.gain, dt.gain, true);
    c.require("Two-port HP order", two.highPassOrder, dt.highPassOrder,
              two.highPassOrder >= 0 && two.highPassOrder <= 2);
    // The corner must be > 0 even when the order is 0, which is stricter than the two-port check
    // made when the model is built.
    c.require("Two-port HP", two.highPassHz, dt.highPassHz, two.highPassHz > 0);
    c.require("Two-port LP order", two.lowPassOrder, dt.lowPassOrder,
              two.lowPassOrder >= 0 && two.lowPassOrder <= 2);
    c.require("Two-port LP", two.lowPassHz, dt.lowPassHz, two.lowPassHz > 0);
    c.require("Two-port RC R", two.rcR, dt.rcR, two.rcR >= 0);
    c.require("Two-port RC C", two.rcC, dt.rcC, two.rcC >= 0);

    c.require("Mic distance", s.microphone.distance, d.microphone.distance,
              s.microphone.distance > 0);
    // ResponseModel::capsule divides f by shelfHz whenever shelfDb is not 0, so a zero corner is
    // refused.
    c.require("Mic shelf", s.microphone.shelfHz, d.microphone.shelfHz, s.microphone.shelfHz > 0);
    Microphone& mic = s.microphone;
    c.require("Reflection path m", mic.reflectionPathMetres, d.microphone.reflectionPathMetres,
              mic.reflectionPathMetres >= 0 &&
                  mic.reflectionPathMetres <= kMaxReflectionPathMetres);
    c.require("Reflection level dB", mic.reflectionLevelDb, d.microphone.reflectionLevelDb,
              mic.reflectionLevelDb >= kMinReflectionLevelDb &&
                  mic.reflectionLevelDb <= kMaxReflectionLevelDb);

    Converter& conv = s.converter;
    const Converter& dc = d.converter;
    // These are the only widths the simulator's constructor accepts; the rate must be one listed
    // in kBenchRates.
    c.require("Bits", conv.bits, dc.bits, conv.bits == 16 || conv.bits == 24);
    c.require("Sample rate", conv.sampleRate, dc.sampleRate,
              std::find(kBenchRates.begin(), kBenchRates.end(), conv.sampleRate) !=
                  kBenchRates.end());
    c.require("Output full scale", conv.outputFullScaleVolts, dc.outputFullScaleVolts,
              conv.outputFullScaleVolts > 0);
    c.require("Input full scale", conv.inputFullScaleVolts, dc.inputFullScaleVolts,
              conv.inputFullScaleVolts > 0);
    c.require("Latency", conv.latencySamples, dc.latencySamples, conv.latencySamples >= 0);
    // A roll-off of 0 is kept, since ResponseModel::coupling applies no roll-off then.
    c.require("Roll-off", conv.rollOffHz, dc.rollOffHz, conv.rollOffHz >= 0);
    return corrections;
}

std::string describe(const BenchCorrection& correction) {
    return "\"" + correction.name + "\" " + numberText(correction.value) +
           " cannot be simulated; default " + numberText(correction.replacement) + " used";
}

} // namespace z5::audio::bench
