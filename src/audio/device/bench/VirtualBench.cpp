/*
 * Maps measurement modes to adapter positions and keeps the bench's setup, mode and last playback,
 * shared with the callback host's thread under one mutex. effectiveSetup() combines the stored
 * setup with the mode so a run sees the position its mode needs, while setSetup() keeps what the
 * user chose. streamSimulator() caches one simulator per setup for whole stream runs on the main
 * thread. The host is destroyed first so its thread stops before the state it reads goes away.
 */
#include "audio/device/bench/VirtualBench.h"

#include "audio/device/bench/BenchHost.h"
#include "audio/device/bench/BenchStreams.h"

namespace z5::audio::bench {

// Any mode not listed, 0 included, gives Acoustic; e.g. mode 9 with lineIn true gives AE, with
// lineIn false Acoustic.
AdapterPosition positionForMode(int mode, bool lineIn) {
    switch (mode) {
    case 3:  // electric response
    case 4:  // electric phase
    case 11: // external signal on the line inputs
        return AdapterPosition::AE;
    case 5:  // impedance
    case 6:  // Thiele-Small
    case 12: // RLC
        return AdapterPosition::Z;
    case 7: // distortion
    case 9: // FFT
        return lineIn ? AdapterPosition::AE : AdapterPosition::Acoustic;
    default: // acoustic response and phase, impulse, SPL
        return AdapterPosition::Acoustic;
    }
}

// The streams and the host are built from *this after m_setup, which is declared before them and
// so is already set.
VirtualBench::VirtualBench(BenchSetup setup)
    : m_setup(std::move(setup)), m_exclusive(makeBenchStreams(*this)),
      m_host(makeBenchHost(*this)) {}

VirtualBench::~VirtualBench() {
    m_host.reset(); // stops its thread before the rest goes
}

BenchSetup VirtualBench::setup() const {
    const std::lock_guard lock(m_mutex);
    return m_setup;
}

void VirtualBench::setSetup(const BenchSetup& setup) {
    const std::lock_guard lock(m_mutex);
    m_setup = setup;
}

void VirtualBench::setMeasurementMode(int mode, bool lineIn) {
    const std::lock_guard lock(m_mutex);
    m_mode = mode;
    m_lineIn = lineIn;
}

// Not locked: m_streamSimulator and m_simulatedSetup are outside the mutex's guard.
BenchSimulator& VirtualBench::streamSimulator(const BenchSetup& setup) {
    if (!m_streamSimulator || !(setup == m_simulatedSetup)) {
        m_streamSimulator.reset(); // a refused setup leaves none behind
        // If this constructor throws, the pointer stays null and the next call tries again
        // whatever m_simulatedSetup holds.
        m_streamSimulator = std::make_unique<BenchSimulator>(setup);
        m_simulatedSetup = setup;
    }
    return *m_streamSimulator;
}

BenchSetup VirtualBench::effectiveSetup() const {
    const std::lock_guard lock(m_mutex);
    BenchSetup setup = m_setup;
    // Mode 0 keeps the stored position even when it follows the mode.
    if (setup.positionFollowsMode && m_mode != 0) {
        setup.position = positionForMode(m_mode, m_lineIn);
    }
    return setup;
}

audio::device::ExclusiveDevices& VirtualBench::exclusiveDevices() {
    return *m_exclusive;
}
audio::device::CallbackHost& VirtualBench::callbackHost() {
    return *m_host;
}

void VirtualBench::setPlayback(Playback playback) {
    const std::lock_guard lock(m_mutex);
    m_playback = std::move(playback);
}

VirtualBench::Playback VirtualBench::playback() const {
    const std::lock_guard lock(m_mutex);
    return m_playback;
}

} // namespace z5::audio::bench
