#pragma once

#include "audio/LevelAnalysis.h"
#include "audio/PlayRecordEngine.h"
#include "audio/SignalGenerator.h"
#include "audio/dsp/DspBuffers.h"
#include "core/AudioPort.h"
#include "procedures/LevelReports.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace z5::audio::device {
class CallbackHost;
class ExclusiveDevices;
class Mixer;
} // namespace z5::audio::device

namespace z5::core {
class Instrument;
class LogSink;
class UiPort;
} // namespace z5::core

namespace z5::procedures {

// The signal chain the measurements use: generator, play/record engine, DSP buffers and the
// level analysis on one pair of device paths, kept in step with the session's audio settings.
// It is the run driver's audio interface. Main thread only.
class AudioChain final : public core::AudioPort {
public:
    // The devices and the mixer stay owned by the caller and must outlive the chain.
    AudioChain(core::Instrument& instrument, audio::device::ExclusiveDevices& exclusive,
               audio::device::CallbackHost& host, audio::device::Mixer& mixer);
    ~AudioChain() override;

    // Dialogs, event pumping and the level indicators go to `ui` from now on (none: quiet).
    void attachUi(core::UiPort* ui);
    // The program's log takes what the engine notes (a run played again); none: not noted.
    void attachLog(core::LogSink* log) { m_log = log; }
    // Called with the mode of every measurement before it plays (the virtual bench moves its
    // adapter to the position the mode needs).
    void setModeListener(std::function<void(int mode, bool lineIn)> listener) {
        m_modeListener = std::move(listener);
    }
    void announceMode(int mode, bool lineIn) const;
    // The power amplifier between the outputs and a loudspeaker, V/V: the setting
    // `vu_power_ampl`, unless a source that knows the amplifier is set (the virtual bench
    // knows its own).
    double amplifierGain() const;
    void setAmplifierGainSource(std::function<std::optional<double>()> source) {
        m_amplifierGain = std::move(source);
    }
    // The converters' volts per digit as a device knows them (the virtual bench knows its
    // own): input mV per digit, output RMS mV per digit of a tone's amplitude. None: unknown.
    struct VoltsPerDigit {
        double inputMv = 1.0;
        double outputMv = 1.0;
    };
    std::optional<VoltsPerDigit> knownVoltsPerDigit() const {
        return m_voltsPerDigit ? m_voltsPerDigit() : std::nullopt;
    }
    void setVoltsPerDigitSource(std::function<std::optional<VoltsPerDigit>()> source) {
        m_voltsPerDigit = std::move(source);
    }

    audio::SignalGenerator& generator() { return m_generator; }
    audio::PlayRecordEngine& engine() { return *m_engine; }
    audio::LevelAnalysis& analysis() { return *m_analysis; }
    LevelReports& levels() { return m_levels; }
    // The latency every play/record run is given, ms.
    std::uint32_t latencyMs() const;
    // The `wdm` argument of the engine's runs: 1 on the stream path.
    std::uint32_t wdmFlag() const { return isAsioPath() ? 0 : 1; }
    // The callback host's driver name (for the duration rule).
    std::string asioDriverName() const;

    // AudioPort
    bool isAsioPath() const override;
    int asioBufferFrames() const override;
    void asioInitStart() override;
    void setSoundkarte(int recordIndex, int playIndex) override;
    int sampleRate() const override;
    void applySampleRate(int rate, int blockLength) override;
    void setRecordDurationMs(int ms) override;
    int playbackDeviceCount() const override { return 1; }
    std::string deviceLost() const override;

private:
    // What the engine asks of the program: boxes (a log line in a remote run), texts in the
    // user's language, events and waits through the window, the mixers, ESC, the log.
    class EngineSide final : public audio::EngineHost {
    public:
        explicit EngineSide(AudioChain& chain) : m_chain(chain) {}
        void message(core::MsgDlgType kind, const std::string& text) override;
        std::string text(const std::string& english, int number) const override;
        void processEvents() override;
        void sleepMs(int ms) override;
        void setBusyCursor(bool busy) override;
        void waveOutOn() override;
        void mixersAll(bool play, bool record) override;
        bool stopRequested() const override;
        void log(const std::string& text) override;

    private:
        AudioChain& m_chain;
    };

    core::Instrument& m_instrument;
    audio::device::CallbackHost& m_host;
    audio::device::Mixer& m_mixer;
    core::UiPort* m_ui = nullptr;
    core::LogSink* m_log = nullptr;
    std::function<void(int, bool)> m_modeListener;
    std::function<std::optional<double>()> m_amplifierGain;
    std::function<std::optional<VoltsPerDigit>()> m_voltsPerDigit;
    audio::SignalGenerator m_generator;
    audio::dsp::DspBuffers m_dsp;
    LevelReports m_levels;
    EngineSide m_engineSide{*this};
    std::unique_ptr<audio::PlayRecordEngine> m_engine;
    std::unique_ptr<audio::LevelAnalysis> m_analysis;
};

} // namespace z5::procedures
