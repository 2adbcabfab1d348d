#pragma once

#include <string>

namespace z5::core {

// What the run driver asks of the audio interface selection and the play/record engine
// before a series. Main thread only.
class AudioPort {
public:
    virtual ~AudioPort() = default;

    // True on the callback-host ("ASIO") path, false on the exclusive-stream ("WDM") path.
    virtual bool isAsioPath() const = 0;
    // Buffer size of the callback host, frames.
    virtual int asioBufferFrames() const = 0;
    // Prepares the callback host before a series.
    virtual void asioInitStart() = 0;
    // Selects the recording and playback endpoints (indices of the exclusive-stream lists).
    virtual void setSoundkarte(int recordIndex, int playIndex) = 0;
    // Sample rate of the active audio interface, Hz.
    virtual int sampleRate() const = 0;
    // Applies `rate` to playback and recording with the generator's block length.
    virtual void applySampleRate(int rate, int blockLength) = 0;
    virtual void setRecordDurationMs(int ms) = 0;
    // Number of playback devices the mixer switches.
    virtual int playbackDeviceCount() const = 0;
    // Why the device in use went away (a JACK server that shut down), before anyone looked
    // for it again; empty while it is there.
    virtual std::string deviceLost() const { return {}; }
};

// No audio interface attached: nothing can be played or recorded. Reports the exclusive path
// at `sampleRate`, so run preparation goes through and the procedures report what is missing.
class NoAudioInterface final : public AudioPort {
public:
    explicit NoAudioInterface(int sampleRate = 48000) : m_sampleRate(sampleRate) {}
    bool isAsioPath() const override { return false; }
    int asioBufferFrames() const override { return 0; }
    void asioInitStart() override {}
    void setSoundkarte(int, int) override {}
    int sampleRate() const override { return m_sampleRate; }
    void applySampleRate(int, int) override {}
    void setRecordDurationMs(int) override {}
    int playbackDeviceCount() const override { return 0; }

private:
    int m_sampleRate;
};

} // namespace z5::core
