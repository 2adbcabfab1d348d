#pragma once

#include "audio/device/CallbackHost.h"
#include "audio/device/ExclusiveStreams.h"
#include "audio/device/bench/BenchModel.h"
#include "audio/device/bench/BenchSetup.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace z5::audio::bench {

// The sample rates the bench's converter offers, Hz.
inline constexpr std::array<int, 5> kBenchRates = {44100, 48000, 96000, 176400, 192000};

// The adapter position a measurement mode needs (modes numbered as the measurement core
// numbers them); `lineIn` for the distortion and FFT modes measured on the line inputs.
AdapterPosition positionForMode(int mode, bool lineIn);

// A simulated sound card with the adapter box and a device under test, offered as both device
// paths: exclusive whole-buffer streams and a callback host. It is the program's device when
// no real one is configured, and what measurements are tested on.
class VirtualBench {
public:
    explicit VirtualBench(BenchSetup setup = {});
    ~VirtualBench();
    VirtualBench(const VirtualBench&) = delete;
    VirtualBench& operator=(const VirtualBench&) = delete;

    // Main thread only; a run in progress keeps the setup it started with.
    BenchSetup setup() const;
    void setSetup(const BenchSetup& setup);
    // With `positionFollowsMode`, the adapter follows the measurement mode.
    void setMeasurementMode(int mode, bool lineIn);
    // The setup a run uses: the followed position applied.
    BenchSetup effectiveSetup() const;

    audio::device::ExclusiveDevices& exclusiveDevices();
    audio::device::CallbackHost& callbackHost();

    // The signal of the last render stream that started, for the capture stream of the same
    // run (both channels, digits).
    struct Playback {
        std::vector<float> out1;
        std::vector<float> out2;
        bool started = false;
        std::int64_t startNanoseconds = 0; // steady clock, for pacing
    };
    void setPlayback(Playback playback);
    Playback playback() const;

    // The simulator of whole stream runs for `setup` (rate and resolution included): the last
    // one again while the setup stays the same, so a sweep designs its FIRs once. Main thread.
    BenchSimulator& streamSimulator(const BenchSetup& setup);

private:
    mutable std::mutex m_mutex; // guards m_setup and m_playback against the host's thread
    BenchSetup m_setup;
    int m_mode = 0;
    bool m_lineIn = false;
    Playback m_playback;
    BenchSetup m_simulatedSetup; // of m_streamSimulator
    std::unique_ptr<BenchSimulator> m_streamSimulator;
    std::unique_ptr<audio::device::ExclusiveDevices> m_exclusive;
    std::unique_ptr<audio::device::CallbackHost> m_host;
};

} // namespace z5::audio::bench
