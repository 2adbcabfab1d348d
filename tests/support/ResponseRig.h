#pragma once

// A session on the virtual bench with the frequency-response procedures registered, as the
// program wires them, for end-to-end tests of the frequency responses.

#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/Modes.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyResponse.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

#include <string>
#include <utility>
#include <vector>

namespace z5::test {

// The session: instrument, bench, fakes, audio chain and the procedures in a registry.
struct BenchRig {
    explicit BenchRig(
        const audio::bench::BenchSetup& setup,
        const procedures::AmplaSettingsTable& table = procedures::defaultAmplaSettings())
        : bench(setup), procedures({in, ui, chart, log, audio}, table) {
        audio.setModeListener(
            [this](int mode, bool lineIn) { bench.setMeasurementMode(mode, lineIn); });
        audio.attachUi(&ui);
        procedures.registerWith(registry);
        audio.applySampleRate(48000, 50);
    }

    // Moves the session to the callback host (the bench's "ASIO" driver).
    void useCallbackPath() {
        in.inidata.ActiveAudioInterface.byDriver_type = 0;
        bench.callbackHost().selectDriver(0);
        audio.asioInitStart();
        audio.applySampleRate(48000, 50);
    }

    // Selects `mode` as the mode tab would.
    void selectMode(int mode) {
        in.mode.Index = std::to_string(mode);
        in.Messdata_ModeIndex = static_cast<std::uint8_t>(core::modeInfo(mode)->slot);
    }
    bool runProcedure(int mode, int channel) {
        selectMode(mode);
        in.mode.lspindex = channel;
        return (*registry.find(mode))(core::ProcedureCall{mode, channel, 48000});
    }

    core::Instrument in;
    audio::bench::VirtualBench bench;
    RecordingMixer mixer;
    FakeUi ui;
    FakeChart chart;
    RecordingLog log;
    procedures::AudioChain audio{in, bench.exclusiveDevices(), bench.callbackHost(), mixer};
    procedures::FrequencyResponse procedures;
    core::ProcedureRegistry registry;
};

} // namespace z5::test
