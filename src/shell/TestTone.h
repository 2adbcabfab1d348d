#pragma once

#include <functional>

namespace z5::core {
class AudioPort;
class Instrument;
class UiPort;
} // namespace z5::core
namespace z5::procedures {
class AudioChain;
}

namespace z5::shell {

// The main window's test tone: 1000 Hz at 15000 digits on both outputs, played and recorded
// once through the play/record engine, so the user can hear and check the signal path. It
// takes the place of a measurement for its duration: refused while one runs, and Start is
// unusable while the tone plays. Main thread only.
class TestTone {
public:
    // Plays one tone (wave type, Hz, channel 2 and channel 1 level in digits) on the prepared
    // signal chain; 0 when the run completed.
    using Player = std::function<int(int wtype, int freq, int ampA, int ampB)>;

    static constexpr int kFrequencyHz = 1000;
    static constexpr int kLevelDigits = 15000;
    static constexpr int kDurationMs = 500; // as long as a test signal of the setup

    TestTone(core::Instrument& instrument, core::UiPort& ui, core::AudioPort& audio, Player player);

    // Plays the tone. False when it could not: a measurement runs, or the run failed, which
    // the information line then reports.
    bool play();

private:
    core::Instrument& m_instrument;
    core::UiPort& m_ui;
    core::AudioPort& m_audio;
    Player m_player;
};

// The player of the program's signal chain: the test-signal output of its engine with the
// configured latency.
TestTone::Player testSignalOn(procedures::AudioChain& chain);

} // namespace z5::shell
