/*
 * Plays a 1 kHz sine test tone through the injected player. While it runs, the instrument's busy
 * flag is set and Start is disabled. A missing device, a non-zero result or a thrown exception is
 * reported in red on the info line. testSignalOn adapts an audio chain into such a player.
 */
#include "shell/TestTone.h"

#include "audio/TestSignal.h"
#include "core/AudioPort.h"
#include "core/Instrument.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"

#include <exception>

namespace z5::shell {

namespace {

constexpr int kSine = 0;
constexpr int kGeneratorBlockLength = 50; // ms, as before a measurement series

} // namespace

TestTone::TestTone(core::Instrument& instrument, core::UiPort& ui, core::AudioPort& audio,
                   Player player)
    : m_instrument(instrument), m_ui(ui), m_audio(audio), m_player(std::move(player)) {}

bool TestTone::play() {
    core::Instrument& in = m_instrument;
    // A running measurement or a missing player returns false without any message.
    if (in.messenbusy || !m_player) {
        return false;
    }
    if (in.fehler.no_soundkarte) {
        // The device asked for is not there: no tone through a stand-in.
        m_ui.showInfoLine(in.fehler.soundkarteReason, core::InfoColour::Red);
        return false;
    }
    // Both are undone below on success and on a caught exception alike. Start comes back only if a
    // sound card is present.
    in.messenbusy = true;
    m_ui.setStartEnabled(false);
    int result = -1;
    std::string failure;
    try {
        if (m_audio.isAsioPath()) {
            m_audio.asioInitStart();
        }
        m_audio.setSoundkarte(in.inidata.SoundkartenidRec, in.inidata.SoundkartenidPlay);
        m_audio.applySampleRate(m_audio.sampleRate(), kGeneratorBlockLength);
        m_audio.setRecordDurationMs(kDurationMs);
        m_ui.showInfoLine(in.texts.pick("Test tone: 1 kHz", "Testton: 1 kHz"),
                          core::InfoColour::Black);
        // Only a result of 0 counts as success. If setup throws first, result stays -1 and the
        // failure path runs.
        result = m_player(kSine, kFrequencyHz, kLevelDigits, kLevelDigits);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    in.messenbusy = false;
    m_ui.setStartEnabled(!in.fehler.no_soundkarte);
    if (result == 0) {
        return true;
    }
    std::string text = in.texts.pick("Test tone failed. Check the audio interface.",
                                     "Testton fehlgeschlagen. Audio-Interface prüfen.");
    if (!failure.empty()) {
        // The exception's text is appended in parentheses to the general failure message.
        text += " (" + failure + ")";
    }
    m_ui.showInfoLine(text, core::InfoColour::Red);
    return false;
}

TestTone::Player testSignalOn(procedures::AudioChain& chain) {
    // The chain is captured by reference, so it must outlive every Player made here.
    return [&chain](int wtype, int freq, int ampA, int ampB) {
        return static_cast<int>(
            audio::TestSignalOutput(chain.engine(), wtype, freq, ampA, ampB, chain.latencyMs()));
    };
}

} // namespace z5::shell
