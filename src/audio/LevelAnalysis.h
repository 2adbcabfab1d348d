#pragma once

#include "audio/LevelMessages.h"
#include "core/MeasurementRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace z5::audio {

class PlayRecordEngine;
namespace dsp {
class DspBuffers;
}

// Levels, trigger, frequency, phase and impedance of the last recording of the engine. Reads
// samples through the engine, reports levels through the message sink, and lets pending
// events run every few milliseconds during long loops. Main thread only.
class LevelAnalysis {
public:
    static constexpr int kWaveLibraryVersion = 21733;
    static constexpr std::size_t kMaxFrames = 1048577; // frames the work arrays hold

    LevelAnalysis(PlayRecordEngine& engine, dsp::DspBuffers& dsp, LevelMessageSink& messages,
                  std::function<void()> processEvents = {});

    // Peak or RMS (digits, rounded) of `count` frames of one input, reported against the
    // window [low, high].
    std::int16_t CheckPegel(bool input1, int low, int high, std::uint32_t count, bool peak);
    // Byte position of the first trigger on input 1 (level 0: a sign change; else a rising
    // pass through `level`); one frame when there is none.
    std::uint32_t Trigger(bool input1, std::int16_t level);
    // Levels, frequencies, phase and impedance of a two-input recording.
    bool AnalogMesswerte(core::TMesswerte& m, const core::TFilterMMIO& f);

    // The reference resistor (Ohm); a zero value is ignored. Returns the stored value.
    std::uint16_t SetRv(std::uint16_t value);
    std::uint16_t Rv() const { return m_Rv; }
    static int getversionwavcore32() { return kWaveLibraryVersion; }

    // Where Trigger starts (byte position; 0 = one frame) and an optional forced position.
    std::uint32_t triggerStart = 0;
    std::uint32_t forcedTrigger = 0;

private:
    std::int16_t sample(std::size_t frame, bool input1) const;
    void pump();
    void postLevel(int message, long wParam, long lParam) {
        m_messages.post(message, wParam, lParam);
    }

    PlayRecordEngine& m_engine;
    dsp::DspBuffers& m_dsp;
    LevelMessageSink& m_messages;
    std::function<void()> m_processEvents;
    std::int64_t m_lastPump = 0;
    std::uint16_t m_Rv = 470;
    std::vector<float> m_input1; // work arrays, allocated on first use and reused
    std::vector<float> m_input2;
    std::vector<float> m_difference;
};

} // namespace z5::audio
