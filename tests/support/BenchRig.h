#pragma once

// A measurement session on the virtual bench, wired as the program wires it, for the tests of
// the procedures end to end. A test's own rig adds the procedures it runs (and their registry)
// on top of it.

#include "audio/device/bench/VirtualBench.h"
#include "core/Instrument.h"
#include "core/Modes.h"
#include "core/ProcedureRegistry.h"
#include "procedures/AudioChain.h"
#include "procedures/ProcedureContext.h"
#include "support/FakeDevices.h"
#include "support/FakeUi.h"

#include <cstdint>
#include <string>

namespace z5::test {

// A bench whose adapter stays at `position` whatever the mode, as a user leaves it who set it
// once for a series of one kind.
inline audio::bench::BenchSetup fixedAdapter(audio::bench::AdapterPosition position,
                                             audio::bench::BenchSetup setup = {}) {
    setup.position = position;
    setup.positionFollowsMode = false;
    return setup;
}

// The session: instrument, bench, the fakes of the window, the chart, the mixer and the log,
// and the audio chain on the bench's devices. The bench's adapter follows the mode of each
// measurement (unless the setup fixes it), the chain reports to the fake window, and the
// session is on the stream path at 48 kHz, as the system start leaves it.
struct BenchRig {
    // How far the session is started: a test of the system start leaves the rate to the start.
    enum class Rate { Applied, LeftToTheStart };

    explicit BenchRig(const audio::bench::BenchSetup& setup = {}, Rate rate = Rate::Applied)
        : BenchRig(setup, rate, nullptr, nullptr) {}
    // A real device on the callback path (a JACK server) or the stream path (ALSA); the bench
    // stands in on the other path, which is not measured.
    explicit BenchRig(audio::device::CallbackHost& host)
        : BenchRig({}, Rate::Applied, nullptr, &host) {}
    explicit BenchRig(audio::device::ExclusiveDevices& streams)
        : BenchRig({}, Rate::Applied, &streams, nullptr) {}

    // Moves the session to the callback host (on the bench: its "ASIO" driver), as the setup
    // dialog does; false when the host does not take its driver.
    bool useCallbackPath() {
        in.inidata.ActiveAudioInterface.byDriver_type = 0;
        const bool selected = m_host.selectDriver(0);
        audio.asioInitStart();
        audio.applySampleRate(48000, 50);
        return selected;
    }

    // Selects `mode` as the mode tab does.
    void selectMode(int mode) {
        in.mode.Index = std::to_string(mode);
        in.Messdata_ModeIndex = static_cast<std::uint8_t>(core::modeInfo(mode)->slot);
    }
    // One pass of `mode` into `channel` through `registry`, as the Start key runs it.
    bool runMode(const core::ProcedureRegistry& registry, int mode, int channel) {
        selectMode(mode);
        in.mode.lspindex = static_cast<std::uint8_t>(channel);
        return (*registry.find(mode))(core::ProcedureCall{mode, channel, 48000});
    }

    // What the procedures work with.
    procedures::ProcedureContext context() { return {in, ui, chart, log, audio}; }

    core::Instrument in;
    audio::bench::VirtualBench bench;
    RecordingMixer mixer;
    FakeUi ui;
    FakeChart chart;
    RecordingLog log;
    procedures::AudioChain audio;

private:
    BenchRig(const audio::bench::BenchSetup& setup, Rate rate,
             audio::device::ExclusiveDevices* streams, audio::device::CallbackHost* host)
        : bench(setup), audio(in, streams != nullptr ? *streams : bench.exclusiveDevices(),
                              host != nullptr ? *host : bench.callbackHost(), mixer),
          m_host(host != nullptr ? *host : bench.callbackHost()) {
        audio.setModeListener(
            [this](int mode, bool lineIn) { bench.setMeasurementMode(mode, lineIn); });
        audio.attachUi(&ui);
        if (rate == Rate::Applied) {
            audio.applySampleRate(48000, 50);
        }
    }

    audio::device::CallbackHost& m_host; // the chain's
};

} // namespace z5::test
