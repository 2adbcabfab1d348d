#include "procedures/SteppedSineSweep.h"

#include "core/ChartPort.h"
#include "core/Instrument.h"
#include "core/LogSink.h"
#include "core/ParseNumber.h"
#include "core/UiPort.h"
#include "procedures/AudioChain.h"
#include "procedures/FrequencyGrid.h"
#include "procedures/ResponseMath.h"

#include <algorithm>
#include <string>

namespace z5::procedures {

namespace {

constexpr int kToneWave = 0; // sine

std::string modeText(SweepMode mode) {
    return std::to_string(static_cast<int>(mode));
}

} // namespace

SteppedSineSweep::ToneResult SteppedSineSweep::measureTone(std::uint32_t f, std::uint16_t level,
                                                           std::uint32_t durationHz,
                                                           core::TMesswerte& values) {
    AudioChain& audio = m_context.audio;
    audio.engine().SetDauer_msToFrequencyRecPlay(durationHz, audio.asioDriverName());
    const auto amplitude = static_cast<std::int16_t>(std::min<std::uint16_t>(level, 32767));
    if (audio.engine().WavePlayRec(0, kToneWave, amplitude, amplitude, f, 0, audio.latencyMs(),
                                   audio.wdmFlag()) != 0) {
        return {false, false};
    }
    values = core::TMesswerte{};
    return {true, audio.analysis().AnalogMesswerte(values, core::TFilterMMIO{})};
}

std::uint32_t frequencyInput(const std::string& text, std::uint32_t fallback) {
    std::uint32_t value = 0;
    return core::parseNumber(text, value) ? value : fallback;
}

bool SteppedSineSweep::stopRequested(bool branchAbort) const {
    const core::Instrument& in = m_context.instrument;
    return in.chartStopRequest || in.MessAbruch || branchAbort || in.fehler.signal;
}

void SteppedSineSweep::showGrowingCurves(const Request& request) {
    m_context.chart.showGrowingCurve(request.channel, request.slot);
    if (request.data2 != nullptr) {
        m_context.chart.showGrowingCurve(request.channel % core::kChannelCount + 1, request.slot);
    }
}

bool SteppedSineSweep::run(const Request& request, SweepBranch& branch) {
    core::Instrument& in = m_context.instrument;
    core::UiPort& ui = m_context.ui;
    if (request.data == nullptr) {
        return false;
    }
    in.chartStopRequest = false;
    request.data->eintraege = 0;
    if (request.data2 != nullptr) {
        request.data2->eintraege = 0;
    }
    if (!branch.begin()) {
        return false;
    }

    SteppedSineGrid grid(request.fmin, request.pointsPerDecade);
    const std::uint16_t level = branch.outputLevel();
    bool branchAbort = false;
    bool recordingFailed = false;
    std::uint32_t count = 0;
    std::uint32_t f = grid.current();
    while (true) {
        core::TMesswerte values;
        if (!measureTone(f, level, branch.durationFrequency(f), values).played) {
            recordingFailed = true;
            break;
        }
        ++count;
        request.data->xx[count - 1] = static_cast<float>(f);
        request.data->eintraege = count;
        if (request.data2 != nullptr) {
            request.data2->xx[count - 1] = static_cast<float>(f);
            request.data2->eintraege = count;
        }
        ui.showNumericValue(std::to_string(f), "Hz");
        branchAbort = !branch.measure(SweepPoint{f, count - 1, values});

        if (f <= in.inidata.dwSystemfmax && count > 1) {
            showGrowingCurves(request);
        }
        ui.processEvents();
        if (stopRequested(branchAbort) || count >= core::kMaxCurvePoints) {
            break;
        }
        f = grid.next();
        if (f >= request.fmax) {
            break;
        }
    }
    const bool userStop = in.chartStopRequest || in.MessAbruch || branchAbort;
    finish(request, userStop, recordingFailed, branch.pointsDroppedAtEnd());
    return !(userStop || in.fehler.signal || recordingFailed);
}

void SteppedSineSweep::finish(const Request& request, bool userStop, bool recordingFailed,
                              std::uint32_t dropped) {
    core::Instrument& in = m_context.instrument;
    if (!in.fehler.signal && !recordingFailed) {
        m_context.ui.showInfoLine("Ready", core::InfoColour::Black);
    }
    if (userStop) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Warning,
                                     "MESSEN PHASE AE Z: Abbruch Anwender, Mode=" +
                                         modeText(request.mode));
    }
    if (in.fehler.signal) {
        m_context.log.InsertLogEntry(core::MsgDlgType::Error,
                                     "MESSEN PHASE AE Z: Fehler Signal zu hoch/gering, Signal=" +
                                         std::string(in.fehler.signal ? "True" : "False") +
                                         " Mode=" + modeText(request.mode));
    }
    std::uint32_t count = steppedCurveCountAt(*request.data, in.inidata.dwSystemfmax);
    count = count > dropped ? count - dropped : std::min<std::uint32_t>(count, 1);
    request.data->eintraege = std::min(count, request.data->eintraege);
    if (request.data2 != nullptr) {
        request.data2->eintraege = request.data->eintraege;
    }
}

} // namespace z5::procedures
