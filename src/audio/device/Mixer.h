#pragma once

#include <cstdint>

namespace z5::audio::device {

// Switching of the sound card's mixer lines (wave output, recording path).
// Every call is fire-and-forget: a mixer that fails leaves the levels as they were and the
// measurement goes on, so no operation reports a result. Main thread only.
class Mixer {
public:
    virtual ~Mixer() = default;

    // Re-reads the mixer controls of all devices; called before switching.
    virtual void ReloadAllMixerData() = 0;
    // Switches the wave (playback) line on, right before playback starts.
    virtual void WaveOutEinDLL() = 0;
    // Switches the wave line off.
    virtual void WaveOutAusDLL() = 0;
    // Re-reads the endpoint mixers after a device change.
    virtual void ReloadWin10AllMixerData() = 0;
    // Makes later switching apply to these endpoints (indices of the exclusive-stream lists).
    virtual void SetWin10ActiveMixer(int renderIndex, int captureIndex) = 0;
    // 1 allows mixer access until the matching call with 0.
    virtual void WDMMixerEnabled(int enable) = 0;
    // Switches the recording path of playback device `device` (0-based) on.
    virtual void MMPlayOn(std::uint8_t device) = 0;
};

// For back ends without a mixer (JACK, the virtual bench): every operation does nothing.
class NullMixer final : public Mixer {
public:
    void ReloadAllMixerData() override {}
    void WaveOutEinDLL() override {}
    void WaveOutAusDLL() override {}
    void ReloadWin10AllMixerData() override {}
    void SetWin10ActiveMixer(int, int) override {}
    void WDMMixerEnabled(int) override {}
    void MMPlayOn(std::uint8_t) override {}
};

} // namespace z5::audio::device
