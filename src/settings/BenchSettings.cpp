#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "settings/SettingBuilders.h"
#include "settings/SettingSections.h"

#include <string>

namespace z5::settings::entries {

// The virtual bench: converter, adapter and device under test. The resistors, the driver's
// parameters, the corner frequencies, the full scales, the distance, the reflection and the
// latency are left undeclared: the bench replaces what it cannot simulate when it takes a
// set-up (audio::bench::correctBenchSetup), with its own defaults, and the start logs each of
// them.
void addBench(std::vector<SettingEntry>& t) {
    const char* S = kBenchSection;
    // AE, Z or Acoustic.
    t.push_back(integer(S, "Position", 0, Z5_FIELD(benchSetup.position)).choices({0, 1, 2}));
    t.push_back(
        boolean(S, "Position follows mode", true, Z5_FIELD(benchSetup.positionFollowsMode)));
    t.push_back(floating(S, "Rv", 470.0, Z5_FIELD(benchSetup.Rv)));
    t.push_back(boolean(S, "Paced", false, Z5_FIELD(benchSetup.paced)));
    // The impedance tab measures a loudspeaker driver out of the box (1); 0 is the RLC network.
    t.push_back(integer(S, "Load", 1, Z5_FIELD(benchSetup.load.kind)).choices({0, 1}));
    t.push_back(boolean(S, "RLC parallel", false, Z5_FIELD(benchSetup.load.rlc.parallel)));
    t.push_back(floating(S, "RLC R", 10.0, Z5_FIELD(benchSetup.load.rlc.R)));
    t.push_back(floating(S, "RLC L", 0.0, Z5_FIELD(benchSetup.load.rlc.L)));
    t.push_back(floating(S, "RLC C", 0.0, Z5_FIELD(benchSetup.load.rlc.C)));
    t.push_back(floating(S, "Driver Re", 6.0, Z5_FIELD(benchSetup.load.driver.Re)));
    t.push_back(floating(S, "Driver Le", 0.0005, Z5_FIELD(benchSetup.load.driver.Le)));
    t.push_back(floating(S, "Driver fs", 50.0, Z5_FIELD(benchSetup.load.driver.fs)));
    t.push_back(floating(S, "Driver Qms", 4.0, Z5_FIELD(benchSetup.load.driver.Qms)));
    t.push_back(floating(S, "Driver Qes", 0.5, Z5_FIELD(benchSetup.load.driver.Qes)));
    t.push_back(floating(S, "Driver Mms", 0.010, Z5_FIELD(benchSetup.load.driver.Mms)));
    t.push_back(floating(S, "Driver Vas", 0.0, Z5_FIELD(benchSetup.load.driver.Vas)));
    t.push_back(floating(S, "Driver Sd", 0.0133, Z5_FIELD(benchSetup.load.driver.Sd)));
    t.push_back(floating(S, "Driver added mass", 0.0, Z5_FIELD(benchSetup.load.driver.addedMass)));
    t.push_back(floating(S, "Driver box volume", 0.0, Z5_FIELD(benchSetup.load.driver.boxVolume)));
    t.push_back(floating(S, "Two-port gain", 1.0, Z5_FIELD(benchSetup.twoPort.gain)));
    t.push_back(
        integer(S, "Two-port HP order", 0, Z5_FIELD(benchSetup.twoPort.highPassOrder)).range(0, 2));
    t.push_back(floating(S, "Two-port HP", 100.0, Z5_FIELD(benchSetup.twoPort.highPassHz)));
    t.push_back(
        integer(S, "Two-port LP order", 0, Z5_FIELD(benchSetup.twoPort.lowPassOrder)).range(0, 2));
    t.push_back(floating(S, "Two-port LP", 10000.0, Z5_FIELD(benchSetup.twoPort.lowPassHz)));
    t.push_back(boolean(S, "Two-port RC", false, Z5_FIELD(benchSetup.twoPort.rcNetwork)));
    t.push_back(floating(S, "Two-port RC R", 1000.0, Z5_FIELD(benchSetup.twoPort.rcR)));
    t.push_back(floating(S, "Two-port RC C", 1e-6, Z5_FIELD(benchSetup.twoPort.rcC)));
    // The program's own bench is a usable demonstration: a power amplifier in front of the
    // driver, the microphone preamplifier the acoustic settings assume, an AC-coupled card.
    t.push_back(floating(S, "Amplifier gain", 26.0, Z5_FIELD(benchSetup.amplifier.gainDb))
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(boolean(S, "Amplifier in AE", false, Z5_FIELD(benchSetup.amplifier.inAePath)));
    for (int k = 2; k <= 7; ++k) {
        t.push_back(floating(
                        S, "Amplifier k" + std::to_string(k), -200.0,
                        [k](Instrument& in, const SettingValue& v) {
                            in.benchSetup.amplifier.harmonicDb[k - 2] = asDouble(v);
                        },
                        [k](const Instrument& in) {
                            return SettingValue(in.benchSetup.amplifier.harmonicDb[k - 2]);
                        })
                        .range(-kDecibelLimit, kDecibelLimit));
    }
    t.push_back(
        floating(S, "Mic sensitivity", 10.0, Z5_FIELD(benchSetup.microphone.sensitivityMvPerPa))
            .range(kAboveZero, kLargestQuantity));
    t.push_back(floating(S, "Mic preamp gain", 24.0, Z5_FIELD(benchSetup.microphone.preampGainDb))
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(floating(S, "Mic distance", 1.0, Z5_FIELD(benchSetup.microphone.distance)));
    // One reflection at the microphone: its extra path (m, 0 = none) and its level re the direct
    // sound (dB).
    t.push_back(floating(S, "Reflection path m", 0.0,
                         Z5_FIELD(benchSetup.microphone.reflectionPathMetres)));
    t.push_back(floating(S, "Reflection level dB", -6.0,
                         Z5_FIELD(benchSetup.microphone.reflectionLevelDb)));
    t.push_back(boolean(S, "Mic on left input", true, Z5_FIELD(benchSetup.microphone.onLeftInput)));
    t.push_back(integer(S, "Bits", 16, Z5_FIELD(benchSetup.converter.bits)).choices({16, 24}));
    const auto& rates = audio::bench::kBenchRates;
    t.push_back(integer(S, "Sample rate", 48000, Z5_FIELD(benchSetup.converter.sampleRate))
                    .choices({rates.begin(), rates.end()}));
    // The headphone output at the volume the calibration asks for (50..75 %) gives twice the
    // inputs' range: the calibration's noise window is made for a loop with that much gain.
    t.push_back(
        floating(S, "Output full scale", 4.0, Z5_FIELD(benchSetup.converter.outputFullScaleVolts)));
    t.push_back(
        floating(S, "Input full scale", 2.0, Z5_FIELD(benchSetup.converter.inputFullScaleVolts)));
    t.push_back(integer(S, "Latency", 0, Z5_FIELD(benchSetup.converter.latencySamples)));
    // dB re full scale.
    t.push_back(floating(S, "Noise floor", -200.0, Z5_FIELD(benchSetup.converter.noiseFloorDbfs))
                    .range(-kDecibelLimit, 0));
    t.push_back(integer(S, "Seed", 1, Z5_FIELD(benchSetup.converter.seed)));
    // Hz, 0 for none.
    t.push_back(floating(S, "DC block", 20.0, Z5_FIELD(benchSetup.converter.dcBlockHz))
                    .range(0, kHighestHz));
    t.push_back(floating(S, "Roll-off", 0.0, Z5_FIELD(benchSetup.converter.rollOffHz)));
    t.push_back(floating(S, "Tilt", 0.0, Z5_FIELD(benchSetup.converter.tiltDbPerDecade))
                    .range(-kDecibelLimit, kDecibelLimit));
    t.push_back(floating(S, "Mic shelf", 5000.0, Z5_FIELD(benchSetup.microphone.shelfHz)));
    t.push_back(floating(S, "Mic shelf gain", 0.0, Z5_FIELD(benchSetup.microphone.shelfDb))
                    .range(-kDecibelLimit, kDecibelLimit));
}

} // namespace z5::settings::entries
