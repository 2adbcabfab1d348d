/*
 * Wires the generator, the play/record engine, the DSP buffers, the level analysis and the level
 * reports to the session settings, the callback host and the mixer. The UI and the log are
 * attached after construction and may stay null, so every callback checks them at call time.
 * EngineSide passes the engine's requests for boxes, texts, events, waits, mixers and ESC back
 * through the chain.
 */
#include "procedures/AudioChain.h"

#include "audio/device/CallbackHost.h"
#include "audio/device/Mixer.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/UiPort.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace z5::procedures {

namespace {

constexpr int kDefaultSampleRate = 48000; // Hz, before the user chose a rate
constexpr std::uint64_t kNoiseSeed = 1;

} // namespace

AudioChain::AudioChain(core::Instrument& instrument, audio::device::ExclusiveDevices& exclusive,
                       audio::device::CallbackHost& host, audio::device::Mixer& mixer)
    : m_instrument(instrument), m_host(host), m_mixer(mixer),
      m_generator(kNoiseSeed,
                  [this](const std::string& text) {
                      if (m_ui != nullptr) {
                          core::FehlerMeldung(*m_ui, text);
                      }
                  }),
      m_levels(instrument) {
    // Built in the body because the engine needs m_engineSide, which is initialised after the
    // generator.
    m_engine =
        std::make_unique<audio::PlayRecordEngine>(m_generator, &exclusive, &host, m_engineSide);
    m_analysis = std::make_unique<audio::LevelAnalysis>(*m_engine, m_dsp, m_levels, [this] {
        if (m_ui != nullptr) {
            m_ui->processEvents();
        }
    });
    // ESC ends a noise run within its recording, and its analysis between bands.
    m_analysis->setStopRequest([this] { return m_instrument.MessAbruch; });
    m_analysis->setMessageBox([this](const std::string& text) {
        if (m_ui != nullptr) {
            m_ui->message(core::MsgDlgType::Error, text, core::kButtonOk);
        }
    });
}

AudioChain::~AudioChain() = default;

void AudioChain::EngineSide::message(core::MsgDlgType kind, const std::string& text) {
    // A remote run waits on no box: the client reads the failure through ERROR?, the
    // information line and the log say it.
    if (m_chain.m_instrument.ddeback.online) {
        if (m_chain.m_log != nullptr) {
            m_chain.m_log->InsertLogEntry(kind, "Play/record: " + text);
        }
        return;
    }
    if (m_chain.m_ui != nullptr) {
        m_chain.m_ui->message(kind, text, core::kButtonOk);
    }
}

std::string AudioChain::EngineSide::text(const std::string& english, int number) const {
    return m_chain.m_instrument.texts.translate(english, number);
}

void AudioChain::EngineSide::processEvents() {
    if (m_chain.m_ui != nullptr) {
        m_chain.m_ui->processEvents();
    }
}

// Waits through the UI when one is attached; otherwise the thread simply sleeps.
void AudioChain::EngineSide::sleepMs(int ms) {
    if (m_chain.m_ui != nullptr) {
        m_chain.m_ui->delay(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void AudioChain::EngineSide::setBusyCursor(bool busy) {
    if (m_chain.m_ui != nullptr) {
        m_chain.m_ui->setBusyCursor(busy);
    }
}

void AudioChain::EngineSide::waveOutOn() {
    m_chain.m_mixer.WaveOutEinDLL();
}

void AudioChain::EngineSide::mixersAll(bool play, bool record) {
    // Only when both are false is wave out turned off; recording alone also turns it on.
    if (!play && !record) {
        m_chain.m_mixer.WaveOutAusDLL();
    } else {
        m_chain.m_mixer.WaveOutEinDLL();
    }
}

bool AudioChain::EngineSide::stopRequested() const {
    return m_chain.m_instrument.MessAbruch;
}

void AudioChain::EngineSide::log(const std::string& text) {
    if (m_chain.m_log != nullptr) {
        m_chain.m_log->InsertLogEntry(core::MsgDlgType::Warning, text);
    }
}

void AudioChain::attachUi(core::UiPort* ui) {
    m_ui = ui;
    m_levels.attachUi(ui);
}

void AudioChain::announceMode(int mode, bool lineIn) const {
    if (m_modeListener) {
        m_modeListener(mode, lineIn);
    }
}

double AudioChain::amplifierGain() const {
    // A source that is set but returns nothing falls back to vu_power_ampl.
    if (m_amplifierGain) {
        if (const std::optional<double> known = m_amplifierGain()) {
            return *known;
        }
    }
    return m_instrument.inidata.vu_power_ampl;
}

std::uint32_t AudioChain::latencyMs() const {
    return m_instrument.inidata.LatenzDefault;
}

std::string AudioChain::asioDriverName() const {
    return m_instrument.inidata.ActiveAudioInterface.stDriver_Name_In_ASIO;
}

bool AudioChain::isAsioPath() const {
    return m_instrument.inidata.ActiveAudioInterface.byDriver_type == 0;
}

std::string AudioChain::deviceLost() const {
    // An empty text means nothing is lost; only the callback-host path is watched.
    if (!isAsioPath() || !m_host.deviceLost()) {
        return {};
    }
    const std::string why = m_host.runProblem();
    return why.empty() ? "The audio driver's device went away" : why;
}

int AudioChain::asioBufferFrames() const {
    return static_cast<int>(m_host.bufferFrames());
}

void AudioChain::asioInitStart() {
    m_engine->ASIOInitStart();
}

void AudioChain::setSoundkarte(int recordIndex, int playIndex) {
    // Negative indices are clamped to device 0.
    m_engine->selectStreamDevices(static_cast<std::uint32_t>(std::max(recordIndex, 0)),
                                  static_cast<std::uint32_t>(std::max(playIndex, 0)));
}

int AudioChain::sampleRate() const {
    const int rate = m_instrument.inidata.ActiveAudioInterface.iSamplerate;
    // A rate of 0 or below gives 48000 Hz.
    return rate > 0 ? rate : kDefaultSampleRate;
}

void AudioChain::applySampleRate(int rate, int blockLength) {
    const auto& active = m_instrument.inidata.ActiveAudioInterface;
    // Only a resolution of 24 gives 24 bits; any other value, e.g. 32, gives 16. The generator and
    // the engine then take the same rate and block length.
    m_generator.by24bitWASAPI = active.iResolution == 24 ? 24 : 16;
    m_generator.devicePath =
        isAsioPath() ? audio::DevicePath::CallbackHost : audio::DevicePath::Streams;
    m_generator.SetSampleRatePlay(static_cast<std::uint32_t>(rate), blockLength);
    m_engine->SetSampleRateRec(static_cast<std::uint32_t>(rate),
                               static_cast<std::uint32_t>(blockLength));
}

void AudioChain::setRecordDurationMs(int ms) {
    // A negative duration is passed as 0.
    m_engine->SetDurationRecPlay(static_cast<std::uint32_t>(std::max(ms, 0)));
}

} // namespace z5::procedures
